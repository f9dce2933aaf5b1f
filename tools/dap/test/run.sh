#!/usr/bin/env bash
# Runs dap.test.js against the adapter: run.sh TARNEL_DAP TARNEL_SIM EXAMPLES_DIR.
# Status 77 (skipped) without node or the npm package, unless CI=true.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
missing() {
  echo "$1" >&2
  [[ "${CI:-}" == true ]] && exit 1
  exit 77
}
command -v node >/dev/null || missing "node is not installed"
[[ -d "$here/node_modules/@vscode/debugadapter-testsupport" ]] ||
  missing "the test client is not installed: (cd tools/dap/test && npm ci --no-audit --no-fund)"
cd "$here"
# The client does not show the adapter's standard error: a sanitizer's
# report (in the sanitized build) goes to files of its own, and fails the test.
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$reports/asan"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}log_path=$reports/ubsan"
TARNEL_DAP=$1 TARNEL_SIM=$2 EXAMPLES=$3 node --test dap.test.js
if compgen -G "$reports/*" >/dev/null; then
  cat "$reports"/*
  exit 1
fi
