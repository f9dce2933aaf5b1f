#!/usr/bin/env bash
# Times tarnel beside as31 (Debian's as31, run, never read) on the same
# programs, each pair in one hyperfine run: program64k and the 1 M-line
# stream that run.sh writes, turned into as31's syntax by as31_source.py.
# as31 refuses an instruction that ends at the top of the 64 KB, where
# program64k's last byte lies: that line is left out of as31's source.
# Prints each source's mean times and tarnel's share of as31's.
# usage: bench/as31.sh TARNEL WORKDIR   (WORKDIR holds program64k.a51 and stream1m.a51)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tarnel=$(realpath "$1")
cd "$2"
command -v as31 >/dev/null || { echo "as31 is not installed (apt-get install as31)" >&2; exit 1; }
printf '%-12s %12s %12s %10s\n' source "tarnel ms" "as31 ms" "tarnel/as31"
for name in program64k stream1m; do
  python3 "$here/as31_source.py" "$name.a51" "$name.asm"
  for _ in 1 2 3; do
    over=$( (as31 -Fbin "$name.asm" 2>&1 || true) | sed -n 's/^Error, line \([0-9]*\), Location counter has exceeded 16-bits.*/\1/p' | head -1)
    [[ -z $over ]] && break
    sed -i "${over}d" "$name.asm"
  done
  hyperfine -N -i --warmup 3 --min-runs 20 --export-csv "$name-as31.csv" "$tarnel $name" "as31 -Fbin $name.asm" >/dev/null 2>&1
  awk -F, -v n="$name" 'NR == 2 { t = $2 } NR == 3 { a = $2 } END { printf "%-12s %12.2f %12.2f %10.3f\n", n, t * 1000, a * 1000, t / a }' "$name-as31.csv"
done
