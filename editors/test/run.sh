#!/usr/bin/env bash
# The grammar's tests (grammar.test.js) and the set-ups' (setups.test.js) under node, with the npm packages
# that editors/package-lock.json fixes, installed by  npm ci  in editors/.
#   run.sh TARNEL
# Status 0: passed; 1: failed; 77: no node or no packages here (outside CI).
set -euo pipefail

editors=$(cd "$(dirname "$0")/.." && pwd)
tarnel=$(realpath "$1")

if ! command -v node >/dev/null || [ ! -d "$editors/node_modules/vscode-textmate" ] ||
  [ ! -d "$editors/node_modules/vscode-oniguruma" ] || [ ! -d "$editors/node_modules/smol-toml" ]; then
  echo "missing node or its packages: install them with  (cd editors && npm ci)"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi

cd "$editors"
TARNEL="$tarnel" exec node --test test/grammar.test.js test/setups.test.js
