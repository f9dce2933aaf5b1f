#!/usr/bin/env bash
# The simulator's benchmark: bench/sim_loop.a51 (about 101 M instructions)
# on tarnel-sim and on s51 side by side; prints each one's instructions per
# second and their ratio, and tarnel-sim's peak RSS after 10 M and after all
# the instructions (flat: the same).
# usage: bench/sim.sh        (TARNEL_SIM, TARNEL, TARNEL_PEAK_RSS: the binaries;
#                             else a release build in build-bench-sim)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [[ -z ${TARNEL_SIM:-} || -z ${TARNEL:-} ]]; then
  build=$root/build-bench-sim
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNEL_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target tarnel tarnel-sim tarnel_peak_rss >/dev/null
  TARNEL_SIM=$build/tools/sim/tarnel-sim TARNEL=$build/tarnel TARNEL_PEAK_RSS=$build/bench/tarnel_peak_rss
fi
command -v s51 >/dev/null || { echo "s51 is missing: apt-get install -y sdcc-ucsim"; exit 1; }
command -v srec_cat >/dev/null || { echo "srec_cat is missing: apt-get install -y srecord"; exit 1; }

cp "$root/bench/sim_loop.a51" "$work/"
(cd "$work" && "$TARNEL" sim_loop >/dev/null)
srec_cat "$work/sim_loop.bin" -binary -o "$work/sim_loop.hex" -intel
done_at=0x$(printf %04x $(($(stat -c %s "$work/sim_loop.bin") - 2)))

now() { date +%s.%N; }

echo "== tarnel-sim"
start=$(now)
"$TARNEL_SIM" --break "$done_at" "$work/sim_loop.bin" 2>"$work/sim.txt"
end=$(now)
cat "$work/sim.txt"
sim_steps=$(sed -n 's/.* after \([0-9]*\) instructions.*/\1/p' "$work/sim.txt")
sim_seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')

echo "== s51"
printf 'file "%s"\nbreak %s\nstep 200000000\nstate\nquit\n' "$work/sim_loop.hex" "$done_at" >"$work/s51.cmd"
start=$(now)
s51 -t 8052 -b -C "$work/s51.cmd" </dev/null >"$work/s51.txt" 2>&1
end=$(now)
grep -E '^Stop at|^Inst=' "$work/s51.txt" || true
s51_steps=$(sed -n 's/^Inst= \([0-9]*\).*/\1/p' "$work/s51.txt" | tail -1)
s51_seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')

echo
awk -v n="$sim_steps" -v t="$sim_seconds" -v m="$s51_steps" -v u="$s51_seconds" 'BEGIN {
  a = n / t; b = m / u
  printf "  tarnel-sim %12d instructions in %8.3f s: %8.2f M/s\n", n, t, a / 1e6
  printf "  s51        %12d instructions in %8.3f s: %8.2f M/s\n", m, u, b / 1e6
  printf "  tarnel-sim / s51: %.1fx (target: at least 10x) %s\n", a / b, (a / b >= 10 ? "met" : "MISSED")
}'
if [[ -n ${TARNEL_PEAK_RSS:-} && -x ${TARNEL_PEAK_RSS:-} ]]; then
  small=$("$TARNEL_PEAK_RSS" "$TARNEL_SIM" --steps 10000000 "$work/sim_loop.bin" 2>/dev/null | tail -1 || true)
  large=$("$TARNEL_PEAK_RSS" "$TARNEL_SIM" --break "$done_at" "$work/sim_loop.bin" 2>/dev/null | tail -1 || true)
  echo "  tarnel-sim peak RSS (KB), 10 M instructions and all: $small and $large"
fi
