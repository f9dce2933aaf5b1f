#!/usr/bin/env bash
# Assembles one example program, runs its image on the s51 simulator up to
# the program's final loop, and compares what it leaves in internal RAM,
# SFRs, external RAM and on the serial line with what its .expect file says:
#   run_example.sh TARNEL EXAMPLES_DIR NAME.expect [TARNEL_SIM]
# With TARNEL_SIM the program runs on tarnel-sim instead, from its source,
# and the values come from its --dump.
# Status 0: as expected; 1: not; 77: no simulator here (outside CI).
#
# The .expect file, one item a line, '#' to the end of a line is a comment:
#   program NAME        examples/NAME.a51 is the program
#   final LABEL         the label of its final "SJMP $"
#   steps N             at most N instructions to reach it
#   iram ADDR BYTE...   bytes expected from internal RAM address ADDR on
#   sfr ADDR BYTE...    the same for special function registers (80h-0FFh)
#   xram ADDR BYTE...   the same for external RAM
#   serial TEXT         text expected on the serial line, appended in order;
#                       TEXT is the rest of the line after "serial " (no
#                       comment), with printf %b escapes (\r, \n, \\)
# Addresses and bytes are hexadecimal without a suffix.
set -euo pipefail

tarnel=$(realpath "$1")
examples=$(realpath "$2")
expect=$(realpath "$3")
tarnel_sim=${4:+$(realpath "$4")}

missing=()
for tool in s51 srec_cat; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if ((${#missing[@]})); then
  echo "missing ${missing[*]}: install with  apt-get install -y sdcc-ucsim srecord"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a "$examples/." "$work/"
cd "$work"

program="" final="" steps="" serial=""
dumps=()     # "memory address expected-bytes"
while IFS= read -r line; do
  if [[ "$line" == "serial "* ]]; then   # text as written, '#' and blanks too
    serial+=${line#serial }
    continue
  fi
  line=${line%%#*}
  read -r kind rest <<<"$line" || true
  case "$kind" in
    "") ;;
    program) program=$rest ;;
    final) final=$rest ;;
    steps) steps=$rest ;;
    iram | sfr | xram) dumps+=("$kind $rest") ;;
    *) echo "$expect: unknown item '$kind'"; exit 1 ;;
  esac
done <"$expect"

fail() { echo "FAIL: $*"; exit 1; }

"$tarnel" "$program" l >console.txt || fail "tarnel $program l: status $?"$'\n'"$(cat console.txt)"
grep -qx '0 errors' console.txt || fail "assembly reported errors"$'\n'"$(cat console.txt)"

# The final loop's address comes from the listing line that defines its label.
address=$(awk -v label="$final:" '{ text = substr($0, 41); sub(/^ +/, "", text) }
  index(text, label) == 1 { print substr($0, 1, 4); exit }' "$program.lst")
[ -n "$address" ] || fail "no listing line defines '$final'"
bytes=$(od -An -tx1 -j $((16#$address)) -N2 "$program.bin" | tr -d ' ')
[ "$bytes" = 80fe ] || fail "'$final' at $address is not SJMP \$ (bytes $bytes)"

if [ -n "$tarnel_sim" ]; then
  set +e
  "$tarnel_sim" --break "0x$address" --steps "$steps" --dump dump.json "$program" >serial.out 2>sim.txt
  sim_status=$?
  set -e
  [ $sim_status = 0 ] && grep -q '"reason": "break"' dump.json ||
    fail "$program did not reach its final loop '$final' at $address within $steps steps (status $sim_status)"$'\n'"$(cat sim.txt)"
  # The dump's memories as hexadecimal text, each from its first address.
  field() { grep -o "\"$1\": \"[0-9a-f]*\"" dump.json | cut -d'"' -f4; }
  declare -A memory_text=([iram]=$(field iram) [sfr]=$(field sfr) [xram]=$(field xram))
  declare -A memory_base=([iram]=0 [sfr]=128 [xram]=0)
  # Each expected range as od would print it, from the dump's hexadecimal text.
  for i in "${!dumps[@]}"; do
    read -r memory start values <<<"${dumps[$i]}"
    count=$(wc -w <<<"$values")
    text=${memory_text[$memory]}
    offset=$(((16#$start - ${memory_base[$memory]}) * 2))
    sed 's/../& /g' <<<"${text:$offset:$((count * 2))}" | xargs >"dump$i.txt"
  done
else
srec_cat "$program.bin" -binary -o "$program.hex" -intel

{
  echo "break 0x$address"
  echo "step $steps"
  for i in "${!dumps[@]}"; do
    read -r memory start values <<<"${dumps[$i]}"
    count=$(wc -w <<<"$values")
    echo "dump /b $memory 0x$start 0x$(printf %x $((16#$start + count - 1))) >dump$i.bin"
  done
  echo "quit"
} >commands.txt
timeout 300 s51 -t 8051 -b -S out=serial.out "$program.hex" <commands.txt >s51.txt 2>&1 ||
  fail "s51 failed"$'\n'"$(cat s51.txt)"

grep -qi "^Stop at 0x0*$address: (104) Breakpoint" s51.txt ||
  fail "$program did not reach its final loop '$final' at $address within $steps steps"
fi

status=0
for i in "${!dumps[@]}"; do
  read -r memory start values <<<"${dumps[$i]}"
  want=$(tr 'A-F' 'a-f' <<<"$values" | xargs)
  if [ -n "$tarnel_sim" ]; then
    got=$(cat "dump$i.txt")
  else
    got=$(od -An -v -tx1 "dump$i.bin" 2>/dev/null | xargs)
  fi
  if [ "$got" != "$want" ]; then
    echo "FAIL: $memory from $start: expected $want"
    echo "      $memory from $start: got      $got"
    status=1
  fi
done

printf %b "$serial" >serial.want
touch serial.out
if ! cmp -s serial.want serial.out; then
  echo "FAIL: serial output differs (< expected, > got; ^M is CR, $ is LF):"
  diff <(cat -A serial.want) <(cat -A serial.out) || true
  status=1
fi

[ $status = 0 ] && echo "$program reached '$final' at $address; every expected value is there"
exit $status
