#!/usr/bin/env bash
# Writes one source of each benchmark shape and assembles it: 0 errors, exit
# status 0, and an image of the size the generator reports.
# usage: check_sources.sh GENERATOR TARNEL WORKDIR
set -euo pipefail
gen=$1 tarnel=$2 work=$3
mkdir -p "$work"
cd "$work"
fail=0
for row in "program 47161 program64k" "stream 20000 stream20k"; do
  read -r shape lines name <<<"$row"
  report=$("$gen" "$shape" "$lines" "$name.a51")
  code_bytes=$(sed -n 's/.* \([0-9]*\) code bytes$/\1/p' <<<"$report")
  status=0
  "$tarnel" "$name" >"$name.out" || status=$?
  size=$(stat -c %s "$name.bin")
  if [[ $status != 0 ]] || ! grep -qx '0 errors' "$name.out" || [[ $size != "$code_bytes" ]]; then
    echo "FAIL $name: status $status, image $size bytes, expected $code_bytes"
    grep -m 10 ' line ' "$name.out" || true
    fail=1
  else
    echo "ok $name: $report"
  fi
done
exit $fail
