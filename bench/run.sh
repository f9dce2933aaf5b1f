#!/usr/bin/env bash
# The benchmark: builds a release tarnel in build-bench (profile-guided, as
# the package is), writes the benchmark sources there and reports for each
# its instructions (callgrind), wall time (hyperfine), peak RSS and
# instructions per source line, then the language server's latency from an
# edit of program64k to its diagnostics against the command line's time
# (tarnel_lsp_latency, a client that declares what a modern editor does and
# times the requests it makes after each edit apart), then the targets.
# usage: bench/run.sh          (installs valgrind and hyperfine when missing)
#        TARNEL=/path/to/tarnel bench/run.sh   measures that binary instead
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
work=$build/bench-work
jobs=$(nproc)

missing=()
for tool in cmake:cmake g++:g++ valgrind:valgrind hyperfine:hyperfine; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || missing+=("${tool#*:}")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) == 0 ]] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q "${missing[@]}"
fi

echo "== build (release, profile-guided) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNEL_TESTS=OFF -DTARNEL_PGO=ON >/dev/null
# Every object is compiled again with the profile of this run's training:
# an object left from an earlier build would keep the profile it was built with.
cmake --build "$build" -j"$jobs" --target tarnel --clean-first >/dev/null
cmake -S "$root/bench" -B "$build/bench-tools" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/bench-tools" -j"$jobs" >/dev/null
tarnel=${TARNEL:-$build/tarnel}
gen=$build/bench-tools/tarnel_benchgen
rss=$build/bench-tools/tarnel_peak_rss

echo "== sources in $work"
mkdir -p "$work"
cd "$work"
: >empty.a51
"$gen" program 47161 program64k.a51
sed 's/$/\r/' program64k.a51 >program64k-dos.a51  # the same with DOS line ends
"$gen" stream 50000 stream50k.a51
"$gen" stream 1000000 stream1m.a51

# name, then the arguments of the run
runs=("empty|empty" "program64k|program64k" "program64k+listing|program64k l" "program64k-dos|program64k-dos"
      "stream50k|stream50k" "stream1m|stream1m")

declare -A ir wall fastest rssk lines
echo "== runs"
for run in "${runs[@]}"; do
  name=${run%%|*}
  read -r -a args <<<"${run#*|}"
  src=${args[0]}.a51
  status=0
  "$tarnel" "${args[@]}" >"$name.out" || status=$?
  if [[ $status != 0 ]] || ! grep -qx '0 errors' "$name.out"; then
    echo "$name: the assembly failed (status $status); see $work/$name.out" >&2
    exit 1
  fi
  lines[$name]=$(wc -l <"$src")
  valgrind --tool=callgrind --callgrind-out-file="$name.callgrind" "$tarnel" "${args[@]}" >/dev/null 2>"$name.valgrind"
  ir[$name]=$(sed -n 's/^summary: *//p' "$name.callgrind")
  hyperfine -N --warmup 3 --min-runs 30 --export-csv "$name.csv" "$tarnel ${args[*]}" >/dev/null 2>"$name.hyperfine"
  wall[$name]=$(awk -F, 'NR == 2 { printf "%.2f", $2 * 1000 }' "$name.csv")
  fastest[$name]=$(awk -F, 'NR == 2 { printf "%.2f", $7 * 1000 }' "$name.csv")  # on a shared machine, the least disturbed run
  peak=0
  for _ in 1 2 3; do
    k=$("$rss" "$tarnel" "${args[@]}")
    if ((k > peak)); then peak=$k; fi
  done
  rssk[$name]=$peak
  echo "  $name done"
done

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
echo
echo "machine: $(nproc) cores, $cpu"
printf '%-20s %9s %10s %11s %10s %10s %10s %10s\n' source lines bytes "M instr" instr/line "wall ms" "min ms" "peak KB"
for run in "${runs[@]}"; do
  name=${run%%|*}
  src=$(cut -d' ' -f1 <<<"${run#*|}").a51
  per=$(awk -v i="${ir[$name]}" -v l="${lines[$name]}" 'BEGIN { if (l > 0) printf "%.0f", i / l; else print "-" }')
  printf '%-20s %9d %10d %11.2f %10s %10s %10s %10d\n' "$name" "${lines[$name]}" "$(stat -c %s "$src")" \
    "$(awk -v i="${ir[$name]}" 'BEGIN { print i / 1e6 }')" "$per" "${wall[$name]}" "${fastest[$name]}" "${rssk[$name]}"
done

lsp_ratio=""
build_targets=$(cmake --build "$build" --target help)
if [[ $build_targets == *tarnel-lsp* ]]; then
  echo
  echo "== language server: edits of program64k to their diagnostics"
  cmake --build "$build" -j"$jobs" --target tarnel-lsp >/dev/null
  "$build/bench-tools/tarnel_lsp_latency" "$build/tools/lsp/tarnel-lsp" "$tarnel" "$work/program64k.a51" 30 \
    | tee "$work/lsp_latency.out" || true
  lsp_ratio=$(sed -n 's/^  ratio, edit to command line: *\([0-9.]*\).*/\1/p' "$work/lsp_latency.out")
else
  echo
  echo "(tarnel-lsp is not built here: no nlohmann-json)"
fi

# A recorded run through the face (tarnel_record_run) and tarnel-lint on
# program64k, against the plain run's instructions.
record_ratio="" lint_ratio=""
if [[ $build_targets == *tarnel_record_run* && $build_targets == *tarnel-lint* ]]; then
  echo
  echo "== a recorded run and tarnel-lint on program64k (callgrind)"
  cmake --build "$build" -j"$jobs" --target tarnel_record_run tarnel-lint >/dev/null
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file=recorded.callgrind "$build/bench/tarnel_record_run" \
    program64k >/dev/null 2>recorded.valgrind)
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file=lint.callgrind "$build/tools/lint/tarnel-lint" \
    program64k.a51 >/dev/null 2>lint.valgrind) || true  # its warnings give status 0, its errors 1
  recorded_ir=$(sed -n 's/^summary: *//p' "$work/recorded.callgrind")
  lint_ir=$(sed -n 's/^summary: *//p' "$work/lint.callgrind")
  record_ratio=$(awk -v r="$recorded_ir" -v p="${ir[program64k]}" 'BEGIN { printf "%.2f", r / p }')
  lint_ratio=$(awk -v r="$lint_ir" -v p="${ir[program64k]}" 'BEGIN { printf "%.2f", r / p }')
  printf '  recorded run %.2f M instructions, %s times the plain run\n' "$(awk -v i="$recorded_ir" 'BEGIN { print i / 1e6 }')" "$record_ratio"
  printf '  tarnel-lint  %.2f M instructions, %s times the plain run\n' "$(awk -v i="$lint_ir" 'BEGIN { print i / 1e6 }')" "$lint_ratio"
fi

echo
echo "targets:"
check() {  # description, measured, limit
  local verdict=met
  awk -v m="$2" -v l="$3" 'BEGIN { exit !(m <= l) }' || verdict=MISSED
  printf '  %-44s %12s <= %-10s %s\n' "$1" "$2" "$3" "$verdict"
}
check "program64k instructions (M)" "$(awk -v i="${ir[program64k]}" 'BEGIN { printf "%.2f", i / 1e6 }')" 70
# Pass 2 replaying pass 1: program64k at 46 M, stream1m at two thirds of
# the 785.8 M it took when pass 2 read the text again.
check "program64k instructions, replayed (M)" "$(awk -v i="${ir[program64k]}" 'BEGIN { printf "%.2f", i / 1e6 }')" 46
check "stream1m instructions, replayed (M)" "$(awk -v i="${ir[stream1m]}" 'BEGIN { printf "%.1f", i / 1e6 }')" 524
check "program64k wall time (ms)" "${wall[program64k]}" 12
check "stream1m instructions (M)" "$(awk -v i="${ir[stream1m]}" 'BEGIN { printf "%.1f", i / 1e6 }')" 1200
check "empty source instructions (M)" "$(awk -v i="${ir[empty]}" 'BEGIN { printf "%.2f", i / 1e6 }')" 2
check "program64k peak RSS (KB)" "${rssk[program64k]}" 4096
check "stream1m peak RSS (KB)" "${rssk[stream1m]}" 4096
[[ -n $lsp_ratio ]] && check "program64k edit to diagnostics / command line" "$lsp_ratio" 1.5
[[ -n $record_ratio ]] && check "program64k recorded run / plain run" "$record_ratio" 1.15
[[ -n $lint_ratio ]] && check "program64k tarnel-lint / plain run" "$lint_ratio" 1.5
echo "  peak RSS, stream1m minus program64k (KB): $((rssk[stream1m] - rssk[program64k]))"
echo "  instructions per line, stream50k and stream1m: $((ir[stream50k] / lines[stream50k])) and $((ir[stream1m] / lines[stream1m]))"
echo
echo "profiles: callgrind_annotate $work/NAME.callgrind"

# The firmware build through tarnel.mk against a plain tarnel rule.
echo
echo "== make -j8 through tarnel.mk (tarnel-image) against a plain tarnel rule"
cmake --build "$build" -j"$jobs" --target tarnel_image >/dev/null
TARNEL=$tarnel TARNEL_IMAGE=${TARNEL_IMAGE:-$build/tools/image/tarnel-image} bash "$root/bench/image_make.sh"

# The simulator against s51 on one long program (bench/sim.sh).
echo
echo "== the simulator: tarnel-sim and s51 on bench/sim_loop.a51"
cmake --build "$build" -j"$jobs" --target tarnel-sim >/dev/null
TARNEL_SIM=$build/tools/sim/tarnel-sim TARNEL=$build/tarnel TARNEL_PEAK_RSS=$rss "$root/bench/sim.sh"

# tarnel beside as31 on program64k and stream1m (bench/as31.sh), when as31
# is installed (apt-get install as31); targets 0.25 and 0.12 of its time.
if command -v as31 >/dev/null 2>&1; then
  echo
  echo "== beside as31: wall time, each pair in one hyperfine run"
  bash "$root/bench/as31.sh" "$tarnel" "$work"
fi
