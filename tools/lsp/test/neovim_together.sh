#!/usr/bin/env bash
# tarnel-lsp's parts together in a real client: Neovim, headless, with the
# set-up snippet editors/nvim/tarnel.lua. A project of two programs that
# include board.inc, where only b.a51 misspells the label board.inc jumps
# to, and a file that starts with a byte-order mark; neovim_together.lua
# drives them.
#   neovim_together.sh TARNEL_LSP
# Status 0: as expected; 1: not; 77: no nvim here (outside CI).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
server=$(realpath "$1")
snippet=$(realpath "$here/../../../editors/nvim/tarnel.lua")

if ! command -v nvim >/dev/null; then
  echo "missing nvim: install with  apt-get install -y neovim"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/project"
ln -s "$server" "$work/bin/tarnel-lsp"
printf '        LJMP handler\n' >"$work/project/board.inc"
printf '.include "board.inc"\nhandler: NOP\n        END\n' >"$work/project/a.a51"
printf '.include "board.inc"\nhandlr: NOP\n        END\n' >"$work/project/b.a51"
printf '\xEF\xBB\xBF        NOP\n        END\n' >"$work/project/bom.a51"

PATH="$work/bin:$PATH" HOME="$work" XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" \
  SNIPPET="$snippet" PROJECT="$work/project" \
  timeout 120 nvim --headless --clean -c "luafile $here/neovim_together.lua" </dev/null
