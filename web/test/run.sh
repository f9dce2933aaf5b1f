#!/usr/bin/env bash
# Runs one of the playground's test files under node's test runner.
#   run.sh golden|face|program|highlight|explain|browser|simulate|runpane WASM_DIR WEB_DIR
# WASM_DIR holds the emscripten build's tarnel.js and tarnel.wasm, WEB_DIR the
# built page (cmake --build build --target web makes both).
# Status 0: passed; 1: failed; 77: skipped, for want of node, the npm
# packages (npm ci in web/), the built page or chromium. In CI (CI=true) a
# test that cannot run fails instead.
set -euo pipefail

web=$(cd "$(dirname "$0")/.." && pwd)
kind=$1
export TARNEL_WASM=$2 TARNEL_WEB=$3

missing() {
  echo "skipped: $1"
  [ "${CI:-}" = true ] && exit 1
  exit 77
}

command -v node >/dev/null || missing "no node here"
[ -d "$web/node_modules/fflate" ] && [ -d "$web/node_modules/@codemirror/language" ] ||
  missing "the npm packages are not installed: (cd web && npm ci)"
if [ "$kind" != highlight ] && [ ! -f "$TARNEL_WASM/tarnel.wasm" ]; then
  missing "no WebAssembly build: cmake --build build --target web (needs emscripten)"
fi
case $kind in
  program) command -v srec_cat >/dev/null || missing "no srec_cat (Debian's srecord) to read the Intel HEX back" ;;
  browser | runpane)
    [ -f "$TARNEL_WEB/index.html" ] || missing "the page is not built: cmake --build build --target web"
    [ -d "$web/node_modules/playwright-core" ] || missing "playwright-core is not installed: (cd web && npm ci)"
    if [ -z "${CHROMIUM:-}" ] && ! command -v chromium >/dev/null && ! command -v chromium-browser >/dev/null; then
      missing "no chromium here (Debian's package chromium)"
    fi
    ;;
esac

cd "$web"
exec node --test "test/$kind.test.mjs"
