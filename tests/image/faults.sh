#!/usr/bin/env bash
# tarnel-image against failing writes and hostile input: each row runs the
# helper once and checks its status, a message, and that a failed run
# leaves nothing in the output folder (no link, no image, listing, HEX,
# dependency file or NAME.d.tmp), so that no cut file can pass for a whole one.
# usage: faults.sh TARNEL_IMAGE WORK
set -uo pipefail
[[ $# == 2 ]] || { echo "usage: $0 TARNEL_IMAGE WORK" >&2; exit 2; }
tool=$1
work=$2
rm -rf "$work" && mkdir -p "$work" && work=$(cd "$work" && pwd)
command -v srec_cat >/dev/null || { echo "srec_cat not found (Debian: srecord)"; [[ ${CI:-} == true ]] && exit 1; exit 77; }
failures=0
fail() { echo "FAIL: $row: $*"; failures=$((failures + 1)); }

src=$work/src
mkdir -p "$src/inc"
printf 'NOP\n.include "inc/board.inc"\nLJMP start\nORG 8\nstart: SJMP start\n' >"$src/good.a51"
printf 'PIN EQU P1.0\n' >"$src/inc/board.inc"
printf '        LJMP nowhere\n%.0s' {1..3000} >"$src/noisy.a51"  # pages of messages from pass 2
printf 'NOP\nORG 2000h\nNOP\n' >"$src/big.a51"                    # an 8 KB image
printf 'DB 1,2,3,4,5,6,7,8,9,10\n%.0s' {1..100} >"$src/hexbig.a51"  # an image of 1000 bytes, a HEX of 2.8 KB
mkfifo "$src/fifo.inc" "$src/fifo.a51"
include_of() { printf 'NOP\n.include "%s"\nNOP\n' "$2" >"$src/$1.a51"; }
include_of dot .
include_of zero /dev/zero
include_of random /dev/urandom
include_of fifo_include fifo.inc
printf 'NOP\n.include "inc\0/x.inc"\nNOP\n' >"$src/nul.a51"           # the name cut at the NUL is a folder
printf 'NOP\n.include "x\nm.a51:1:1: error: forged finding"\nNOP\n' >"$src/forge.a51"
nl_name=$'odd\nm.a51:1:1: error: forged.inc'
printf 'NOP\n' >"$src/$nl_name"
printf 'NOP\n.include "odd\nm.a51:1:1: error: forged.inc"\n' >"$src/newline.a51"

# A folder that cannot be written: one without write permission, or, for
# root, whom permissions do not stop, /sys.
readonly_folder=$work/readonly
mkdir -p "$readonly_folder" && chmod 555 "$readonly_folder"
if touch "$readonly_folder/probe" 2>/dev/null; then rm -f "$readonly_folder/probe"; readonly_folder=/sys; fi

# Runs the helper with the arguments after `--` (preceded by shell words to
# run it under, e.g. a ulimit), its standard output in $out_text, its
# standard error in $err_text and its status in $status; at most 20 s.
helper() {
  local prefix=()
  while [[ $1 != -- ]]; do prefix+=("$1"); shift; done
  shift
  timeout 20 bash -c "${prefix[*]:-true}; exec \"\$0\" \"\$@\"" "$tool" "$@" >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  out_text=$(tr -d '\0' <"$work/out.txt")
  err_text=$(cat "$work/err.txt")
  ((status != 124)) || fail "still running after 20 s"
}

expect() {  # status, a text that standard error holds
  [[ $status == "$1" ]] || fail "status $status, not $1 (stderr: $err_text)"
  [[ $err_text == *"$2"* ]] || fail "standard error does not say '$2': $err_text"
}
empty() {  # the output folder holds nothing
  local left
  left=$(ls -A "$1" 2>/dev/null)
  [[ -z $left ]] || fail "left in $1: $left"
}
no_tmp() { [[ -z $(find "$work" -name '*.tmp' -print -quit) ]] || fail "left $(find "$work" -name '*.tmp')"; }
one_line() {  # every message of the helper's own stands on one line
  local own
  own=$(grep -c '^tarnel-image: ' <<<"$err_text")
  # Its own lines, and tarnel's messages printed again for IDEs: a path of
  # the source folder, a line and a column.
  [[ $(grep -Evc "^tarnel-image: |^$src/[^:]*:[0-9]+:[0-9]+: (error|warning): " <<<"$err_text") == 0 && $own -ge 1 ]] ||
    fail "lines of standard error not its own: $err_text"
}

row="--help prints the usage and what the options do, on standard output"
helper -- --help
[[ $status == 0 && -z $err_text ]] || fail "status $status, stderr: $err_text"
for option in --listing --hex --map --check --werror --depfile; do
  [[ $out_text == *"$option"* ]] || fail "the help does not name $option: $out_text"
done

row="a clean build, listing, HEX and dependency file"
helper -- --listing --hex --depfile "$work/o1/good.d" -o "$work/o1" "$src/good.a51"
expect 0 ""
for f in good.bin good.lst good.hex good.d; do [[ -s $work/o1/$f ]] || fail "$f missing"; done
[[ $(cat "$work/o1/good.d") == "$work/o1/good.bin: \\"$'\n'"  $src/inc/board.inc"$'\n\n'"$src/inc/board.inc:" ]] ||
  fail "the dependency file: $(cat "$work/o1/good.d")"
no_tmp

for name in dot nul zero random fifo_include; do
  row="--depfile, an include that is not a regular file ($name)"
  helper -- --depfile "$work/o-$name/$name.d" -o "$work/o-$name" "$src/$name.a51"
  expect 1 "no image is left"
  [[ $out_text == *"line 2 : can't open file "* ]] || fail "no 'can't open file' from the assembler: $out_text"
  empty "$work/o-$name"
done

row="a source that is a FIFO"
helper -- -o "$work/o-fifo" "$src/fifo.a51"
expect 1 "no image is left"
[[ $out_text == "can't open file $work/o-fifo/fifo.a51" ]] || fail "the console: $out_text"
empty "$work/o-fifo"

row="standard output on /dev/full"
timeout 20 "$tool" --listing -o "$work/o-full" "$src/good.a51" >/dev/full 2>"$work/err.txt"
status=$? err_text=$(cat "$work/err.txt")
expect 1 "can't write standard output: No space left on device"
empty "$work/o-full"

# (A FIFO, not /dev/full itself: a helper that replaced the name would
# replace the machine's device.)
row="the dependency file is a FIFO"
mkfifo "$work/dep.fifo"
helper -- --depfile "$work/dep.fifo" -o "$work/o-depfifo" "$src/good.a51"
expect 1 "cannot write $work/dep.fifo: not a regular file; no image is left"
[[ -p $work/dep.fifo ]] || fail "the FIFO was replaced"
empty "$work/o-depfifo"
no_tmp

row="the dependency file is a folder"
mkdir -p "$work/o-depdir/good.d"
helper -- --depfile "$work/o-depdir/good.d" -o "$work/o-depdir" "$src/good.a51"
expect 1 "cannot write $work/o-depdir/good.d: not a regular file"
[[ $(ls -A "$work/o-depdir") == good.d && -d $work/o-depdir/good.d ]] || fail "left $(ls -A "$work/o-depdir")"

row="the dependency file in a folder that cannot be written"
helper -- --depfile "$readonly_folder/good.d" -o "$work/o-rodep" "$src/good.a51"
expect 1 "cannot write $readonly_folder/good.d: "
empty "$work/o-rodep"
no_tmp

row="the dependency file in a folder that is not there"
helper -- --depfile "$work/nowhere/good.d" -o "$work/o-nodep" "$src/good.a51"
expect 1 "cannot write $work/nowhere/good.d: No such file or directory; no image is left"
empty "$work/o-nodep"

row="the output folder in a folder that cannot be written"
helper -- -o "$readonly_folder/out" "$src/good.a51"
expect 1 "cannot make the folder $readonly_folder/out: "
[[ ! -e $readonly_folder/out ]] || fail "$readonly_folder/out made"

row="make | head: the reader quits early"
timeout 20 "$tool" --listing -o "$work/o-head" "$src/noisy.a51" 2>&1 | head -c 1 >/dev/null
status=${PIPESTATUS[0]}
[[ $status == 1 ]] || fail "status $status, not 1 (141 is killed by SIGPIPE)"
empty "$work/o-head"

row="a reader gone before the first byte"
{ sleep 0.3; timeout 20 "$tool" --listing -o "$work/o-gone" "$src/good.a51" 2>"$work/err.txt"; echo $? >"$work/status"; } | true
status=$(cat "$work/status") err_text=$(cat "$work/err.txt")
expect 1 "can't write standard output: Broken pipe"
empty "$work/o-gone"

row="ulimit -f: the image is larger than the limit"
helper "ulimit -f 4" -- --listing -o "$work/o-fsize" "$src/big.a51"
expect 1 "no image is left"
[[ $out_text == *"can't write file $work/o-fsize/big.bin: File too large"* ]] || fail "the console: $out_text"
empty "$work/o-fsize"

row="ulimit -f: the image is larger than the limit, with a dependency file as builds ask for"
helper "ulimit -f 4" -- --listing --depfile "$work/o-fsize-d/big.d" -o "$work/o-fsize-d" "$src/big.a51"
expect 1 "no image is left"
[[ $out_text == *"can't write file $work/o-fsize-d/big.bin: File too large"* ]] || fail "the console: $out_text"
empty "$work/o-fsize-d"

row="ulimit -f: the HEX is larger than the limit"
helper "ulimit -f 1" -- --hex -o "$work/o-hexsize" "$src/hexbig.a51"
expect 1 "srec_cat could not write $work/o-hexsize/hexbig.hex"
empty "$work/o-hexsize"

row="ulimit -f: the dependency file is larger than the limit"
mkdir -p "$src/many"
for ((i = 0; i < 40; ++i)); do
  f=$(printf 'many/an_include_with_a_rather_long_name_%02d.inc' "$i")
  : >"$src/$f"
  printf '.include "%s"\n' "$f"
done >"$src/many.a51"
helper "ulimit -f 1" -- --depfile "$work/o-depsize/many.d" -o "$work/o-depsize" "$src/many.a51"
expect 1 "cannot write $work/o-depsize/many.d: File too large; no image is left"
empty "$work/o-depsize"
no_tmp

row="an include name holding a newline prints one line of the helper's own"
helper -- --depfile "$work/o-forge/forge.d" -o "$work/o-forge" "$src/forge.a51"
expect 1 "no image is left"
one_line
empty "$work/o-forge"

row="an included file whose name holds a newline cannot be named in the dependency file"
helper -- --depfile "$work/o-newline/newline.d" -o "$work/o-newline" "$src/newline.a51"
expect 1 'the file name '"$src"'/odd\nm.a51:1:1: error: forged.inc holds a control character'
one_line
empty "$work/o-newline"

row="a source name holding a newline is printed escaped"
cp "$src/noisy.a51" "$src/"$'bad\nname.a51'
helper -- -o "$work/o-badname" "$src/"$'bad\nname.a51'
expect 255 "$src/bad\\nname.a51: tarnel ended with status 255; no image is left"
one_line

row="an output that is a link is replaced, the file it named kept"
mkdir -p "$work/o-link"
printf 'kept' >"$work/elsewhere.bin"
printf 'kept' >"$work/elsewhere.lst"
ln -s ../elsewhere.bin "$work/o-link/good.bin"
ln -s "$work/elsewhere.lst" "$work/o-link/good.lst"
ln -s ../elsewhere.bin "$work/o-link/good.d"
helper -- --listing --depfile "$work/o-link/good.d" -o "$work/o-link" "$src/good.a51"
expect 0 ""
for f in good.bin good.lst good.d; do
  [[ -f $work/o-link/$f && ! -L $work/o-link/$f ]] || fail "$f is not a file of its own"
done
[[ $(cat "$work/elsewhere.bin") == kept && $(cat "$work/elsewhere.lst") == kept ]] || fail "a linked file was written"

row="an image that is a link to /dev/full is replaced, not written through"
mkdir -p "$work/o-devlink"
ln -s /dev/full "$work/o-devlink/good.bin"
helper -- -o "$work/o-devlink" "$src/good.a51"
expect 0 ""
[[ -f $work/o-devlink/good.bin && ! -L $work/o-devlink/good.bin && -s $work/o-devlink/good.bin ]] ||
  fail "good.bin is not a file of its own"
[[ -c /dev/full ]] || fail "/dev/full is no longer a device"

chmod 755 "$work/readonly"
if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "tarnel-image faults: all checks passed"
