#!/usr/bin/env bash
# The Vim compiler plugin (vim/compiler/tarnel.vim) in a headless Neovim and
# the CI problem matcher (tarnel-problem-matcher.json) under node, both read
# the real output of tarnel-lint -C and of tarnel-image --check run as make
# (relative paths) and as CMake (absolute paths, with a blank) run it, with
# tarnel's own console text among it; each must find exactly the table below.
#   build_messages.sh TARNEL_LINT TARNEL_IMAGE
# Status 0: as expected; 1: not; 77: no nvim or node here (outside CI).
set -euo pipefail

editors=$(cd "$(dirname "$0")/.." && pwd)
lint=$(realpath "$1")
image=$(realpath "$2")

missing=()
for tool in nvim node; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if ((${#missing[@]})); then
  echo "missing ${missing[*]}: install with  apt-get install -y neovim nodejs"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
project="$work/fw project"
mkdir -p "$project/src/inc"
printf '; main.a51\n.include "inc/board.inc"\nstart:  MOV A,#LIMIT\n        DB "ESC"\n        LJMP nowhere\n' \
  >"$project/src/main.a51"
printf 'ESC     EQU 27\nLIMIT   EQU 300\n        MOV R7,#256\n' >"$project/src/inc/board.inc"

# What each tool prints of the project: file (from the project folder),
# line, column, type (e or w) and the message's first words.
findings='src/main.a51|3|15|w|immediate 300 (12Ch) does not fit a byte
src/main.a51|4|13|w|'"'"'ESC'"'"' inside this string is the EQU name defined at inc/board.inc:1: tarnel
src/main.a51|5|14|e|unknown label
src/inc/board.inc|3|17|w|immediate 256 (100h) does not fit a byte'

(
  cd "$project"
  "$lint" -C src main.a51 || true
  "$image" --check --depfile build/main.d -o build src/main.a51 2>&1 || true
  "$image" --check -o "$project/build-cmake" "$project/src/main.a51" 2>&1 || true
) >"$work/output.txt"
grep -q 'line 5 : unknown label' "$work/output.txt" || { cat "$work/output.txt"; echo "FAIL: tarnel's own text is missing"; exit 1; }
# Three runs: twice the table, relative, then once with absolute paths.
{
  for _ in 1 2 3; do
    while IFS='|' read -r file line column type text; do
      echo "$project/$file|$line|$column|$type|$text"
    done <<<"$findings"
  done
} >"$work/expected.txt"

(cd "$project" && QF_OUT="$work/neovim.txt" timeout 60 nvim --headless --clean -c "set rtp^=$editors/vim" \
  -c 'compiler tarnel' -c "cgetfile $work/output.txt" -c "luafile $editors/test/quickfix_out.lua" -c 'qa!' </dev/null)
[[ -f $work/neovim.txt ]] || { echo "FAIL: Neovim wrote no quickfix list"; exit 1; }
(cd "$project" && OUTPUT="$work/output.txt" EXPECTED="$work/expected.txt" NEOVIM="$work/neovim.txt" \
  MATCHER="$editors/tarnel-problem-matcher.json" timeout 60 node --test "$editors/test/build_messages.test.js")
