#!/usr/bin/env bash
# tarnel-lsp's quick fixes, codes, related places, code lens, inlay hints
# and label counts in a real client: Neovim, headless, with the set-up
# snippet editors/nvim/tarnel.lua. A copy of the examples gets a jump to a
# misspelt label in clock.a51 and a file that defines a label twice;
# neovim_actions.lua drives them.
#   neovim_actions.sh TARNEL_LSP EXAMPLES_DIR
# Status 0: as expected; 1: not; 77: no nvim here (outside CI).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
server=$(realpath "$1")
examples=$(realpath "$2")
snippet=$(realpath "$here/../../../editors/nvim/tarnel.lua")

. "$here/neovim_setup.sh" "$server" "$snippet"
cp "$examples"/clock.a51 "$examples"/board.inc "$work/project/"
sed -i 's/^        LJMP start$/        LJMP strat/' "$work/project/clock.a51"
grep -q '^        LJMP strat$' "$work/project/clock.a51"
printf 'loop:   NOP\n        SJMP loop\nloop:   NOP\n' >"$work/project/twice.a51"

run_neovim "$here/neovim_actions.lua"
