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

. "$here/neovim_setup.sh" "$server" "$snippet"
printf '        LJMP handler\n' >"$work/project/board.inc"
printf '.include "board.inc"\nhandler: NOP\n        END\n' >"$work/project/a.a51"
printf '.include "board.inc"\nhandlr: NOP\n        END\n' >"$work/project/b.a51"
printf '\xEF\xBB\xBF        NOP\n        END\n' >"$work/project/bom.a51"

run_neovim "$here/neovim_together.lua"
