#!/usr/bin/env bash
# Builds the firmware project in project/ against an installed tarnel, with
# CMake (Unix Makefiles, and Ninja when present) and with make, and checks:
#   - the image and listing are those tarnel writes when run by hand in the
#     source folder, and the HEX holds the same bytes less the ORG fill;
#   - the source tree is never written;
#   - a second build does nothing; a change to the included file, and to a
#     file that it includes in turn, makes the image again;
#   - an error planted in an included file (pass 1) or in the main source
#     (pass 2) fails the build and leaves no image, listing or HEX, also on
#     the build after it;
#   - the map names every label and EQU name and the code ranges;
#   - the build log shows each of tarnel's messages again as
#     path:line:column: error: message, the path as the build runs, and
#     the checker (CHECK, TARNEL_CHECK) shows warnings, which fail the build
#     with WERROR (a table of cases);
#   - HEX without srec_cat is refused when configuring, naming srecord;
#   - tarnel-image refuses the source's own folder as its output folder, also
#     for a source that is a link, and a failed assembly whose output goes to
#     a reader that quits early (make | head) still leaves no image.
# usage: check.sh --prefix PREFIX WORK       an installed package (e.g. a .deb unpacked: PREFIX=DIR/usr)
#        check.sh --build-tree BUILD WORK    installs the build folder BUILD into WORK/prefix first
# Exits 77 (skipped) without srec_cat or make, unless CI=true.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[[ $# == 3 ]] || { echo "usage: $0 --prefix PREFIX WORK | --build-tree BUILD WORK" >&2; exit 2; }
work=$3
rm -rf "$work" && mkdir -p "$work"
work=$(cd "$work" && pwd)
case $1 in
  --prefix) prefix=$(cd "$2" && pwd) ;;
  --build-tree) prefix=$work/prefix; cmake --install "$2" --prefix "$prefix" >"$work/install.log" ;;
  *) echo "usage: $0 --prefix PREFIX WORK | --build-tree BUILD WORK" >&2; exit 2 ;;
esac

for tool in srec_cat srec_info make; do
  if ! command -v $tool >/dev/null; then
    echo "$tool not found (Debian: srecord, make)"
    [[ ${CI:-} == true ]] && exit 1
    exit 77
  fi
done

tarnel=$prefix/bin/tarnel
failures=0

# Before a file is changed: enough time for its new time stamp to be later
# than the outputs' (a second where the file system keeps whole seconds).
: >"$work/stamp"
if [[ $(stat -c %y "$work/stamp") == *.000000000* ]]; then
  settle() { sleep 1; }
else
  settle() { sleep 0.05; }
fi
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The code of project/src/main.a51 as srec_info shows the HEX: the ORG fill
# left out, its own 0FFh bytes kept.
expected_ranges='0000 - 0002
000B - 000B
0030 - 0039
0040 - 0044'

# What tarnel writes when run by hand in a copy of the source folder.
reference() {  # project → $work/ref/main.bin, main.lst
  rm -rf "$work/ref" && cp -r "$1/src" "$work/ref"
  (cd "$work/ref" && "$tarnel" main l >/dev/null)
}

snapshot() { (cd "$1" && find src -type f -print0 | sort -z | xargs -0 md5sum); }

check_outputs() {  # way, output folder, project
  local way=$1 out=$2
  reference "$3"
  for f in main.bin main.lst main.hex; do
    [[ -f $out/$f ]] || { fail "$way: $out/$f missing"; return; }
  done
  cmp -s "$out/main.bin" "$work/ref/main.bin" || fail "$way: main.bin differs from tarnel's own"
  cmp -s "$out/main.lst" "$work/ref/main.lst" || fail "$way: main.lst differs from tarnel's own"
  local size
  size=$(stat -c %s "$work/ref/main.bin")
  srec_cat "$out/main.hex" -intel -fill 0xFF 0 "$size" -o "$work/from_hex.bin" -binary
  cmp -s "$work/from_hex.bin" "$work/ref/main.bin" || fail "$way: main.hex does not hold the image's bytes"
  local ranges
  ranges=$(srec_info "$out/main.hex" -intel | sed -n '/^Data:/,$p' | sed 's/^Data: *//; s/^ *//')
  [[ $ranges == "$expected_ranges" ]] || fail "$way: main.hex holds $ranges, not the code ranges"
  if grep -Eq '^:.{6}0[24]' "$out/main.hex"; then
    fail "$way: main.hex has address records, which 16-bit code does not need"
  fi
  check_map "$way" "$out/main.map"
}

# The map: labels by address, names by name, the code ranges as the HEX has them.
check_map() {  # way, map
  [[ -f $2 ]] || { fail "$1: $2 missing"; return; }
  local want
  for want in '^Labels by address$' '^  start +0030h +code +main\.a51:11$' '^  table +0041h +code +main\.a51:19$' \
              '^  DELAY +[0-9]+ +equ +inc/board\.inc:[0-9]+$' '^  0030h - 0039h  10 bytes$' '^  0040h - 0044h  5 bytes$' \
              '^  19 bytes of code in an image of 69 bytes$'; do
    grep -Eq "$want" "$2" || { cat "$2"; fail "$1: the map has no line matching $want"; }
  done
  local addresses
  addresses=$(sed -n '/^Labels by address/,/^$/p' "$2" | awk 'NR > 2 && NF {print $2}')
  [[ $addresses == "$(sort <<<"$addresses")" ]] || fail "$1: the map's labels are not by address"
}

no_outputs() {  # way, output folder, what
  for f in main.bin main.lst main.hex main.map; do
    [[ ! -e $2/$f ]] || fail "$1: $3 left $2/$f"
  done
}

# Runs the build command (the arguments after the message), its output in
# $log; a failure shows the output and counts the message, and the checks
# go on.
builds() {
  local what=$1
  shift
  "$@" >"$log" 2>&1 || { cat "$log"; fail "$what"; }
}

exercise() {  # way, project, output folder, build command...
  local way=$1 project=$2 out=$3
  shift 3
  local log=$work/$way.log
  local before
  before=$(snapshot "$project")
  echo "== $way: build"
  "$@" >"$log" 2>&1 || { cat "$log"; fail "$way: the first build failed"; return; }
  check_outputs "$way" "$out" "$project"
  [[ $(snapshot "$project") == "$before" ]] || fail "$way: the build wrote into the source tree"

  echo "== $way: a second build leaves the image alone"
  local stamp
  stamp=$(stat -c %Y.%y "$out/main.bin")
  builds "$way: the second build failed" "$@"
  [[ $(stat -c %Y.%y "$out/main.bin") == "$stamp" ]] || fail "$way: the second build assembled again"

  echo "== $way: a change to the included file assembles again"
  settle
  sed -i 's/^DELAY .*/DELAY           EQU 30/' "$project/src/inc/board.inc"
  builds "$way: the build after the change failed" "$@"
  check_outputs "$way" "$out" "$project"
  grep -q '^0030 7F 1E ' "$out/main.lst" || fail "$way: the new DELAY is not in the listing"

  echo "== $way: a file that the included file includes"
  settle
  printf '; pins.inc, included by board.inc\nBLINK_PIN       EQU P1.1\n' >"$project/src/inc/pins.inc"
  printf '; board.inc, its pin from pins.inc\n.include "inc/pins.inc"\nDELAY           EQU 30\n' \
    >"$project/src/inc/board.inc"
  builds "$way: the build with pins.inc failed" "$@"
  check_outputs "$way" "$out" "$project"
  settle
  sed -i 's/P1\.1/P1.2/' "$project/src/inc/pins.inc"
  builds "$way: the build after changing pins.inc failed" "$@"
  check_outputs "$way" "$out" "$project"
  grep -q '^0032 B2 92 ' "$out/main.lst" || fail "$way: the change to pins.inc did not assemble again"

  echo "== $way: an error in the included file (pass 1) fails the build and leaves no image"
  settle
  cp "$project/src/inc/pins.inc" "$work/pins.inc.good"
  printf '        MOV A,\n' >>"$project/src/inc/pins.inc"
  if "$@" >"$log" 2>&1; then fail "$way: the build with a pass-1 error succeeded"; fi
  grep -q 'pins.inc line 3 : syntax error' "$log" || fail "$way: the build did not show tarnel's message"
  grep -q "^${clickable}inc/pins.inc:3:[0-9]*: error: syntax error\$" "$log" ||
    { cat "$log"; fail "$way: the build did not show the message as ${clickable}inc/pins.inc:3:column: error:"; }
  no_outputs "$way" "$out" "the failed build"
  if "$@" >"$log" 2>&1; then fail "$way: the build after the failed one succeeded"; fi
  no_outputs "$way" "$out" "the build after the failed one"

  echo "== $way: an error in the main source (pass 2) fails the build and leaves no image"
  settle
  cp "$work/pins.inc.good" "$project/src/inc/pins.inc"
  cp "$project/src/main.a51" "$work/main.a51.good"
  printf '        LJMP nowhere\n' >>"$project/src/main.a51"
  if "$@" >"$log" 2>&1; then fail "$way: the build with a pass-2 error succeeded"; fi
  no_outputs "$way" "$out" "the failed build"

  echo "== $way: mended, it builds again"
  settle
  cp "$work/main.a51.good" "$project/src/main.a51"
  builds "$way: the build after the mend failed" "$@"
  check_outputs "$way" "$out" "$project"
}

fresh_project() {  # folder
  rm -rf "$1" && mkdir -p "$1" && cp -r "$here/project/." "$1/"
}

generators=("Unix Makefiles")
command -v ninja >/dev/null && generators+=(Ninja)
for generator in "${generators[@]}"; do
  way="cmake-${generator// /-}"
  fresh_project "$work/$way/project"
  cmake -S "$work/$way/project" -B "$work/$way/build" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$work/$way.configure.log" 2>&1 || { cat "$work/$way.configure.log"; fail "$way: configuring failed"; continue; }
  clickable="$work/$way/project/src/"  # CMake names the source by its absolute path
  exercise "$way" "$work/$way/project" "$work/$way/build/firmware" cmake --build "$work/$way/build"
done

fresh_project "$work/make/project"
clickable=src/  # make names it relative to the project's folder, where make runs
exercise make "$work/make/project" "$work/make/project/build" \
  make -C "$work/make/project" TARNEL_MK="$prefix/share/tarnel/tarnel.mk"

# Blanks in every path: the package installed under one and the project in
# one. CMake takes them; make cannot, and tarnel.mk says so.
blank_prefix="$work/installed here/prefix"
mkdir -p "$(dirname "$blank_prefix")" && cp -a "$prefix" "$blank_prefix"
way=cmake-blanks
fresh_project "$work/with blanks/project"
cmake -S "$work/with blanks/project" -B "$work/with blanks/build" -G "${generators[-1]}" \
  -DCMAKE_PREFIX_PATH="$blank_prefix" >"$work/$way.configure.log" 2>&1 ||
  { cat "$work/$way.configure.log"; fail "$way: configuring failed"; }
clickable="$work/with blanks/project/src/"
[[ -e "$work/with blanks/build/CMakeCache.txt" ]] &&
  exercise "$way" "$work/with blanks/project" "$work/with blanks/build/firmware" cmake --build "$work/with blanks/build"
echo "== the checker in the build: CHECK and WERROR, TARNEL_CHECK and TARNEL_WERROR"
# A value cut to a byte, which tarnel passes in silence: the build shows
# tarnel-lint's warning with the path as the build runs, and fails on it
# with WERROR only. Rows: way, options (CMake) or variables (make), whether
# the build fails, whether the log shows the warning.
check_cases=(
  "cmake|LISTING HEX||shown-not"
  "cmake|LISTING HEX CHECK||shown"
  "cmake|LISTING HEX CHECK WERROR|fails|shown"
  "cmake|LISTING HEX WERROR|fails|shown"
  "make|TARNEL_CHECK=0||shown-not"
  "make|||shown"
  "make|TARNEL_WERROR=1|fails|shown"
  "make|TARNEL_CHECK=0 TARNEL_WERROR=1|fails|shown"
)
n=0
for row in "${check_cases[@]}"; do
  IFS='|' read -r way options fails shown <<<"$row"
  n=$((n + 1))
  folder=$work/check-$n
  fresh_project "$folder/project"
  printf '        MOV A,#300\n' >>"$folder/project/src/main.a51"
  warning=$(cd "$folder/project/src" && "$prefix/bin/tarnel-lint" main.a51 || true)
  [[ $warning == *"warning: immediate 300"* ]] || { fail "check $n: tarnel-lint gives '$warning'"; continue; }
  log=$folder/build.log
  if [[ $way == cmake ]]; then
    printf 'cmake_minimum_required(VERSION 3.20)\nproject(blinker LANGUAGES NONE)\nfind_package(tarnel REQUIRED)\n%s\n' \
      "tarnel_add_image(firmware src/main.a51 $options)" >"$folder/project/CMakeLists.txt"
    cmake -S "$folder/project" -B "$folder/build" -G "${generators[-1]}" -DCMAKE_PREFIX_PATH="$prefix" >"$log" 2>&1 ||
      { cat "$log"; fail "check $n ($row): configuring failed"; continue; }
    build=(cmake --build "$folder/build")
    out=$folder/build/firmware
    warning="$folder/project/src/$warning"
  else
    # shellcheck disable=SC2206
    build=(make -C "$folder/project" TARNEL_MK="$prefix/share/tarnel/tarnel.mk" $options)
    out=$folder/project/build
    warning="src/$warning"
  fi
  if "${build[@]}" >"$log" 2>&1; then status=ok; else status=fails; fi
  [[ $status == "${fails:-ok}" ]] || { cat "$log"; fail "check $n ($row): the build $status"; }
  if [[ $shown == shown ]]; then
    grep -qxF "$warning" "$log" || { cat "$log"; fail "check $n ($row): the log does not show $warning"; }
  else
    ! grep -q 'warning:' "$log" || { cat "$log"; fail "check $n ($row): the log shows a warning unasked"; }
  fi
  if [[ $status == fails ]]; then
    [[ ! -e $out/main.bin ]] || fail "check $n ($row): the failed check left an image"
  else
    [[ -f $out/main.bin ]] || fail "check $n ($row): no image"
  fi
done

echo "== make: a source named without .a51, as on tarnel's command line"
printf 'include %s\nall: out/main.bin\n$(eval $(call tarnel_image,out,src/main,--listing))\n' \
  "$prefix/share/tarnel/tarnel.mk" >"$work/no-dot.mk"
if make -C "$work/make/project" -f "$work/no-dot.mk" >"$work/make-no-dot.log" 2>&1; then
  settle
  touch "$work/make/project/src/main.a51"
  make -C "$work/make/project" -f "$work/no-dot.mk" >"$work/make-no-dot.log" 2>&1 || fail "make: src/main: the second build failed"
  grep -q 'Pass 2' "$work/make-no-dot.log" || fail "make: src/main: a change to src/main.a51 did not assemble again"
  cmp -s "$work/make/project/out/main.lst" "$work/make/project/build/main.lst" || fail "make: src/main: main.lst differs"
else
  cat "$work/make-no-dot.log"; fail "make: src/main: the build failed"
fi

echo "== make: tarnel.mk installed under a path with a blank stops make, saying why"
if make -C "$work/make/project" TARNEL_MK="${blank_prefix// /\\ }/share/tarnel/tarnel.mk" >"$work/make-blank.log" 2>&1; then
  fail "make: tarnel.mk under a path with a blank was taken"
fi
grep -q 'holds a blank' "$work/make-blank.log" || { cat "$work/make-blank.log"; fail "make: the error does not name the blank"; }

echo "== without srec_cat, HEX is refused naming srecord"
srec_folders=""  # every folder that holds an srec_cat, /bin beside /usr/bin included
for folder in ${PATH//:/ } /usr/bin /bin /usr/local/bin; do
  [[ -x $folder/srec_cat ]] && srec_folders+="$folder;"
done
if cmake -S "$work/make/project" -B "$work/no-srec_cat" -DCMAKE_PREFIX_PATH="$prefix" \
     -DCMAKE_IGNORE_PATH="$srec_folders" -DCMAKE_MAKE_PROGRAM="$(command -v make)" >"$work/no-srec_cat.log" 2>&1; then
  fail "cmake: configuring with HEX and no srec_cat succeeded"
fi
grep -q 'srecord' "$work/no-srec_cat.log" || { cat "$work/no-srec_cat.log"; fail "cmake: the error does not name srecord"; }
if make -C "$work/make/project" TARNEL_MK="$prefix/share/tarnel/tarnel.mk" SREC_CAT=/nonexistent/srec_cat \
     >"$work/no-srec_cat-make.log" 2>&1; then
  fail "make: building with --hex and no srec_cat succeeded"
fi
grep -q 'srecord' "$work/no-srec_cat-make.log" || { cat "$work/no-srec_cat-make.log"; fail "make: the error does not name srecord"; }

echo "== tarnel-image: a line too long for the listing: the HEX still leaves out only the fill"
image_tool=$prefix/libexec/tarnel/tarnel-image
mkdir -p "$work/long/src"
{ printf 'MOV R7,A ; %0220d\n' 0; printf 'ORG 1\nORG 8\nNOP\n'; } >"$work/long/src/long.a51"
if "$image_tool" --hex --listing -o "$work/long/out" "$work/long/src/long.a51" >"$work/long.log" 2>&1; then
  grep -q 'List str overflow' "$work/long.log" || fail "tarnel-image: tarnel's word on the long line is not shown"
  long_ranges=$(srec_info "$work/long/out/long.hex" -intel | sed -n '/^Data:/,$p' | sed 's/^Data: *//; s/^ *//')
  [[ $long_ranges == $'0000 - 0000\n0008 - 0008' ]] || fail "tarnel-image: the long line's HEX holds $long_ranges"
  srec_cat "$work/long/out/long.hex" -intel -fill 0xFF 0 9 -o "$work/long/from_hex.bin" -binary
  cmp -s "$work/long/from_hex.bin" "$work/long/out/long.bin" || fail "tarnel-image: the HEX does not hold the image's bytes"
  "$image_tool" --hex -o "$work/long/out" "$work/long/src/long.a51" >"$work/long.log" 2>&1 || fail "tarnel-image: HEX alone failed"
  [[ ! -e $work/long/out/long.lst ]] || fail "tarnel-image: a listing it was not asked for is left"
else
  cat "$work/long.log"; fail "tarnel-image: the long line failed"
fi

echo "== tarnel-image: the source's own folder as the output folder is refused, the source kept"
cp "$work/long/src/long.a51" "$work/long/kept.a51"
if "$image_tool" -o "$work/long/src" "$work/long/src/long.a51" >"$work/same.log" 2>&1; then
  fail "tarnel-image: the source's folder was taken as the output folder"
fi
cmp -s "$work/long/src/long.a51" "$work/long/kept.a51" || fail "tarnel-image: the source was changed"
# A source that is a link of the user's own, named from another folder.
mkdir -p "$work/long/linked"
ln -s ../kept.a51 "$work/long/linked/prog.a51"
if "$image_tool" -o "$work/long/linked/." "$work/long/linked/prog.a51" >"$work/same.log" 2>&1; then
  fail "tarnel-image: the folder of a linked source was taken as the output folder"
fi
[[ $(readlink "$work/long/linked/prog.a51") == ../kept.a51 ]] || fail "tarnel-image: the link that is the source was replaced"

echo "== tarnel-image: output read by a program that quits early (make | head): a failed assembly leaves no image"
mkdir -p "$work/pipe"
printf '        LJMP nowhere\n%.0s' {1..3000} >"$work/pipe/bad.a51"  # pages of messages, printed as pass 2 runs
set +o pipefail
"$image_tool" --listing -o "$work/pipe/out" "$work/pipe/bad.a51" 2>&1 | head -c 1 >/dev/null
status=${PIPESTATUS[0]}
set -o pipefail
((status != 0)) || fail "tarnel-image: the failed assembly read through a closed pipe succeeded"
[[ ! -e $work/pipe/out/bad.bin && ! -e $work/pipe/out/bad.lst ]] ||
  fail "tarnel-image: the failed assembly read through a closed pipe left $(ls "$work/pipe/out")"

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "firmware builds: all checks passed"
