#!/usr/bin/env bash
# tarnel-lsp in a real client: Neovim, headless, with the set-up snippet
# editors/nvim/tarnel.lua. A copy of the examples gets a planted error in
# clock.a51; neovim.lua opens it and checks the diagnostics, a hover, a
# jump to a definition in the same file and one into board.inc, and a
# rename of a label.
#   neovim.sh TARNEL_LSP EXAMPLES_DIR [SCRIPT]
# SCRIPT: another lua file to run in place of neovim.lua.
# Status 0: as expected; 1: not; 77: no nvim here (outside CI).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
server=$(realpath "$1")
examples=$(realpath "$2")
snippet=$(realpath "$here/../../../editors/nvim/tarnel.lua")
script=$(realpath "${3:-$here/neovim.lua}")

. "$here/neovim_setup.sh" "$server" "$snippet"
cp "$examples"/clock.a51 "$examples"/board.inc "$work/project/"
# The planted error: a jump to a label that is not defined.
sed -i 's/^        LJMP start$/        LJMP strat/' "$work/project/clock.a51"
grep -q '^        LJMP strat$' "$work/project/clock.a51"

run_neovim "$script"
