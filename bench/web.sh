#!/usr/bin/env bash
# The playground's benchmark: the 64 KB program (program64k) assembled in
# the page, through window.tarnel.assemble (the worker, the WebAssembly
# module and the unpacking of the result, as the page's own editor calls
# it), against the native program's wall time on the same source, with and
# without a listing. The target: the page within 3 times the program.
# Then the page's own figures (web_page_bench.mjs): the cold load to the
# first result, a keystroke to its diagnostics on a 5 000-line program, and
# the longest task on the page's thread on half a million messages (at most
# 100 ms).
# usage: bench/web.sh          (builds in build-bench as bench/run.sh does,
#                               with the web target; needs emscripten,
#                               chromium, hyperfine and web/node_modules)
#        TARNEL=/path/to/tarnel bench/web.sh   times that binary instead
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
work=$build/bench-work
jobs=$(nproc)

for tool in cmake hyperfine node chromium emcmake; do
  command -v "$tool" >/dev/null || { echo "bench/web.sh needs $tool" >&2; exit 1; }
done
[ -d "$root/web/node_modules/playwright-core" ] || (cd "$root/web" && npm ci --no-audit --no-fund)

echo "== build (release, profile-guided, and the page) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNEL_TESTS=OFF -DTARNEL_PGO=ON >/dev/null
cmake --build "$build" -j"$jobs" --target tarnel >/dev/null
cmake --build "$build" --target web >/dev/null
cmake -S "$root/bench" -B "$build/bench-tools" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/bench-tools" -j"$jobs" >/dev/null
tarnel=${TARNEL:-$build/tarnel}

mkdir -p "$work"
cd "$work"
"$build/bench-tools/tarnel_benchgen" program 47161 program64k.a51 >/dev/null

echo "== the program (hyperfine)"
native() {  # name, arguments: the mean wall time in ms
  hyperfine -N --warmup 5 --min-runs 40 --export-csv "web-$1.csv" "$tarnel ${*:2}" >/dev/null 2>&1
  awk -F, 'NR == 2 { printf "%.2f", $2 * 1000 }' "web-$1.csv"
}
cli=$(native plain program64k)
cli_listing=$(native listing program64k l)

echo "== the page (headless chromium)"
node "$root/bench/web_bench.mjs" "$build/web" program64k.a51 >web-page.txt
cat web-page.txt
page=$(awk '$1 == "plain" { print $2 }' web-page.txt)
page_listing=$(awk '$1 == "listing" { print $2 }' web-page.txt)

echo
printf '%-30s %12s %12s %8s\n' "program64k" "program ms" "page ms" "ratio"
verdict=met
for row in "without listing|$cli|$page" "with listing|$cli_listing|$page_listing"; do
  IFS='|' read -r name c p <<<"$row"
  ratio=$(awk -v c="$c" -v p="$p" 'BEGIN { printf "%.2f", p / c }')
  awk -v r="$ratio" 'BEGIN { exit !(r <= 3) }' || verdict=MISSED
  printf '%-30s %12s %12s %8s\n' "$name" "$c" "$p" "$ratio"
done
echo "tarnel.wasm: $(stat -c %s "$build/web/tarnel.wasm") bytes (at most 409600)"
[ "$(stat -c %s "$build/web/tarnel.wasm")" -le 409600 ] || verdict=MISSED

echo "== the page's own figures (headless chromium)"
node "$root/bench/web_page_bench.mjs" "$build/web" >web-page-figures.txt
cat web-page-figures.txt
longest=$(awk '$1 == "longtask" { print $2 }' web-page-figures.txt)
[ "$longest" -le 100 ] || verdict=MISSED
echo "target (the page within 3 times the program, the module at most 400 KB, no task over 100 ms): $verdict"
