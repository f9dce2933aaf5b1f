#!/usr/bin/env bash
# tarnel-lsp over a workspace in a real client: Neovim, headless, with the
# set-up snippet editors/nvim/tarnel.lua, on a copy of every example.
# neovim_workspace.lua renames STACK_BASE, which board.inc defines and all
# six examples use, from clock.a51 and writes every file the rename
# changed; then each example must still assemble to its golden image. It
# also opens a file with a byte-order mark and a Latin-1 one, which the
# server assembles from their bytes on disk, and sees an include changed on
# disk once a file is saved.
#   neovim_workspace.sh TARNEL_LSP TARNEL SOURCE_DIR
# Status 0: as expected; 1: not; 77: no nvim here (outside CI).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
server=$(realpath "$1")
tarnel=$(realpath "$2")
source_dir=$(realpath "$3")
snippet="$source_dir/editors/nvim/tarnel.lua"

. "$here/neovim_setup.sh" "$server" "$snippet"
cp "$source_dir"/examples/*.a51 "$source_dir"/examples/board.inc "$work/project/"
# Files that Neovim shows decoded: one with a byte-order mark, one in Latin-1.
mkdir "$work/project/enc"
printf '\xEF\xBB\xBF  MOV A,#300\n  NOP\n' >"$work/project/enc/bom.a51"
printf "  DB '\xE4'\n" >"$work/project/enc/latin.a51"
# An include that changes on disk behind the editor's back.
printf 'VALUE EQU 1\n' >"$work/project/enc/value.inc"
printf '.include "value.inc"\n  MOV A,#VALUE\n' >"$work/project/enc/value.a51"

run_neovim "$here/neovim_workspace.lua"

# The image as the golden cases hold it: 16 bytes a line, then the address.
hex_of() {
  od -An -v -tx1 -w16 "$1" | awk '{ line = ""; for (i = 1; i <= NF; i++) line = line (i > 1 ? " " : "") toupper($i);
    if (NF) printf "%-47s # %04X\n", line, (NR - 1) * 16 }'
}

status=0
grep -q 'STACK_BASE' "$work/project/board.inc" && { echo "board.inc still defines STACK_BASE"; status=1; }
for source in "$work"/project/*.a51; do
  name=$(basename "$source" .a51)
  grep -q 'STACK_BASE' "$source" && { echo "$name.a51 still uses STACK_BASE"; status=1; }
  (cd "$work/project" && "$tarnel" "$name" >/dev/null) || { echo "$name.a51 does not assemble"; status=1; continue; }
  if ! diff <(hex_of "$work/project/$name.bin") "$source_dir/tests/golden/cases/example_$name/out/$name.bin.hex" \
    >/dev/null; then
    echo "$name.a51 no longer assembles to its golden image"
    status=1
  fi
done
exit $status
