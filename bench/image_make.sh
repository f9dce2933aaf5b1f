#!/usr/bin/env bash
# The firmware build's cost: 200 small sources, each including one file,
# built from clean by `make -j8` through tarnel.mk (tarnel-image, with a
# listing and a dependency file) against the same build with a plain
# tarnel rule, side by side (hyperfine, the mean of each), and the ratio of
# the two against its target.
# usage: bench/image_make.sh        (builds tarnel and tarnel-image in build-bench
#                                    as bench/run.sh does; needs make and hyperfine)
#        TARNEL=... TARNEL_IMAGE=... [TARNEL_MK=...] bench/image_make.sh
#                                   measures those programs (and that tarnel.mk)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
work=$build/bench-work/image-make
sources=200

for tool in cmake make hyperfine; do
  command -v "$tool" >/dev/null || { echo "bench/image_make.sh needs $tool" >&2; exit 1; }
done
if [[ -z ${TARNEL:-} || -z ${TARNEL_IMAGE:-} ]]; then
  echo "== build (release, profile-guided) of tarnel and tarnel-image in $build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNEL_TESTS=OFF -DTARNEL_PGO=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target tarnel tarnel_image >/dev/null
fi
tarnel=${TARNEL:-$build/tarnel}
image=${TARNEL_IMAGE:-$build/tools/image/tarnel-image}
tarnel_mk=${TARNEL_MK:-$root/cmake/tarnel.mk}

echo "== $sources sources in $work"
rm -rf "$work" && mkdir -p "$work/src/inc"
cd "$work"
printf 'LED EQU P1.0\nDELAY EQU 20\n' >src/inc/common.inc
for ((n = 0; n < sources; ++n)); do
  {
    printf '; p%03d.a51\n.include "inc/common.inc"\n        ORG 0\n        LJMP start\n        ORG 30h\n' "$n"
    printf 'start:  MOV R7,#DELAY\nloop%d:  CPL LED\n        DJNZ R7,loop%d\n        SJMP start\n' "$n" "$n"
    printf 'table:  DB %d, 1, 2, 3, 0FFh\n' "$n"
  } >"src/p$(printf %03d "$n").a51"
done
names=$(cd src && ls p*.a51 | sed 's/\.a51$//' | tr '\n' ' ')

cat >helper.mk <<EOF
include $tarnel_mk
TARNEL := $tarnel
TARNEL_IMAGE := $image
all: \$(patsubst %,out/%.bin,$names)
\$(foreach n,$names,\$(eval \$(call tarnel_image,out,src/\$(n).a51,--listing)))
EOF
cat >plain.mk <<EOF
all: \$(patsubst %,src/%.bin,$names)
src/%.bin: src/%.a51 src/inc/common.inc
	cd src && $tarnel \$*.a51 l
EOF

hyperfine --warmup 2 --min-runs 10 --export-csv make.csv \
  --prepare "rm -rf $work/out $work/src/*.bin $work/src/*.lst" \
  -n "tarnel.mk (tarnel-image)" "make -s -j8 -f helper.mk >/dev/null" \
  -n "plain tarnel rule" "make -s -j8 -f plain.mk >/dev/null"
helper_ms=$(awk -F, 'NR == 2 { printf "%.1f", $2 * 1000 }' make.csv)
plain_ms=$(awk -F, 'NR == 3 { printf "%.1f", $2 * 1000 }' make.csv)
ratio=$(awk -v h="$helper_ms" -v p="$plain_ms" 'BEGIN { printf "%.2f", h / p }')

# The outputs of both builds are the same bytes.
make -s -j8 -f helper.mk >/dev/null && make -s -j8 -f plain.mk >/dev/null
for n in $names; do
  cmp -s "out/$n.bin" "src/$n.bin" && cmp -s "out/$n.lst" "src/$n.lst" || { echo "out/$n differs from src/$n" >&2; exit 1; }
done

echo
printf '  %-44s %10s ms\n' "make -j8, $sources sources, tarnel.mk" "$helper_ms" "make -j8, $sources sources, plain rule" "$plain_ms"
verdict=met
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.2) }' || verdict=MISSED
printf '  %-44s %12s <= %-10s %s\n' "make -j8 through tarnel.mk / plain rule" "$ratio" 1.2 "$verdict"
