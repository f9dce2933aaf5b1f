#!/usr/bin/env bash
# Neovim, headless, with the set-up snippet nvim/tarnel.lua: two example
# programs get the filetype a51 and share one tarnel-lsp, started for the
# project folder (the git checkout, else the examples' folder). A stand-in
# server (stub-lsp.js) takes the place of tarnel-lsp.
#   neovim.sh EXAMPLES_DIR
# Status 0: as expected; 1: not; 77: no nvim or node here (outside CI).
set -euo pipefail

editors=$(cd "$(dirname "$0")/.." && pwd)
examples=$(realpath "$1")

missing=()
for tool in nvim node; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if ((${#missing[@]})); then
  echo "missing ${missing[*]}: install with  apt-get install -y neovim nodejs"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\nexec node "%s/test/stub-lsp.js"\n' "$editors" >"$work/bin/tarnel-lsp"
chmod +x "$work/bin/tarnel-lsp"
project=$(git -C "$examples" rev-parse --show-toplevel 2>/dev/null || echo "$examples")

PATH="$work/bin:$PATH" HOME="$work" XDG_STATE_HOME="$work/state" STUB_LOG="$work/log" \
  SNIPPET="$editors/nvim/tarnel.lua" EXAMPLES="$examples" PROJECT="$project" \
  timeout 120 nvim --headless --clean -c "luafile $editors/test/neovim_check.lua" </dev/null
