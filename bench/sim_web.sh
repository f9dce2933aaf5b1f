#!/usr/bin/env bash
# The Run pane's benchmark: bench/sim_loop.a51 (about 101 M instructions)
# run free in the page in headless Chromium (sim_web_bench.mjs: the pane's
# Run to its halt, and window.tarnel.simulate) against the native
# tarnel-sim on the same image. Prints each one's instructions a second,
# the machine cycles a second of the pane (at least 1 M, a 12 MHz 8051),
# and the ratio native / page (at most 2.5).
# usage: bench/sim_web.sh    (builds in build-bench-sim-web with the web
#                             target; needs emscripten, chromium and
#                             web/node_modules)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench-sim-web
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in cmake node chromium emcmake; do
  command -v "$tool" >/dev/null || { echo "bench/sim_web.sh needs $tool" >&2; exit 1; }
done
[ -d "$root/web/node_modules/playwright-core" ] || (cd "$root/web" && npm ci --no-audit --no-fund)

echo "== build (release, and the page) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNEL_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target tarnel tarnel-sim >/dev/null
cmake --build "$build" --target web >/dev/null

cp "$root/bench/sim_loop.a51" "$work/"
(cd "$work" && "$build/tarnel" sim_loop >/dev/null)
done_at=0x$(printf %04x $(($(stat -c %s "$work/sim_loop.bin") - 2)))
now() { date +%s.%N; }

echo "== tarnel-sim (best of three)"
native=1e9
for _ in 1 2 3; do
  start=$(now)
  "$build/tools/sim/tarnel-sim" --break "$done_at" "$work/sim_loop.bin" 2>"$work/sim.txt"
  end=$(now)
  native=$(awk -v a="$start" -v b="$end" -v best="$native" 'BEGIN { t = (b - a) * 1000; print (t < best ? t : best) }')
done
cat "$work/sim.txt"
steps=$(sed -n 's/.* after \([0-9]*\) instructions, \([0-9]*\) cycles.*/\1/p' "$work/sim.txt")
cycles=$(sed -n 's/.* after \([0-9]*\) instructions, \([0-9]*\) cycles.*/\2/p' "$work/sim.txt")

echo "== the page (headless chromium)"
node "$root/bench/sim_web_bench.mjs" "$build/web" "$work/sim_loop.a51" >"$work/page.txt"
cat "$work/page.txt"

echo
awk -v n="$steps" -v c="$cycles" -v t="$native" '
  $1 == "pane" || $1 == "simulate" { ms[$1] = $3; if ($2 != n) { printf "%s ran %s instructions, not %s\n", $1, $2, n; bad = 1 } }
  END {
    printf "  %-22s %12d instructions in %9.1f ms: %7.2f M/s\n", "tarnel-sim", n, t, n / t / 1e3
    for (k in ms) printf "  %-22s %12d instructions in %9.1f ms: %7.2f M/s (%.2fx slower)\n", "page " k, n, ms[k], n / ms[k] / 1e3, ms[k] / t
    mc = c / ms["pane"] / 1e3
    printf "  the pane: %.1f M machine cycles a second (at least 1)\n", mc
    ok = !bad && ms["pane"] / t <= 2.5 && mc >= 1
    printf "target (the pane at most 2.5x slower than tarnel-sim, at least 1 M cycles a second): %s\n", ok ? "met" : "MISSED"
  }' "$work/page.txt"
