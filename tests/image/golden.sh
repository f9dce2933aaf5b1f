#!/usr/bin/env bash
# tarnel-image against tarnel over the golden cases: for every case run as
# `tarnel NAME` or `tarnel NAME l`, the helper's console text, status,
# image and listing are byte for byte those of tarnel run in the source
# folder on the same link that the helper assembles.
# usage: golden.sh TARNEL TARNEL_IMAGE CASES WORK
set -uo pipefail
[[ $# == 4 ]] || { echo "usage: $0 TARNEL TARNEL_IMAGE CASES WORK" >&2; exit 2; }
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
tarnel=$(absolute "$1") tool=$(absolute "$2") cases=$3 work=$4
rm -rf "$work" && mkdir -p "$work" && work=$(cd "$work" && pwd)
failures=0 compared=0

for case_dir in "$cases"/*/; do
  name=$(basename "$case_dir")
  read -r -a args <"$case_dir/cmd" || true
  [[ ${#args[@]} == 1 || (${#args[@]} == 2 && ${args[1]} == l) ]] || continue
  [[ ${args[0]} != /* && ${args[0]} != *..* ]] || continue
  listing=()
  ((${#args[@]} == 2)) && listing=(--listing)
  src=$work/$name/src out=$work/$name/out
  mkdir -p "$src" && cp -rL "$case_dir/in/." "$src/" 2>/dev/null
  source_name=${args[0]}
  [[ $(basename "$source_name") == *.* ]] || source_name+=.a51
  [[ -f $src/$source_name && ! -L $src/$source_name ]] || continue  # the helper takes a source that is a file

  "$tool" "${listing[@]}" -o "$out" "$src/${args[0]}" >"$work/$name/helper.out" 2>"$work/$name/helper.err"
  helper_status=$?
  mv "$out" "$work/$name/helper"
  mkdir -p "$out" && ln -s "$src/$source_name" "$out/$(basename "$source_name")"
  (cd "$src/$(dirname "$source_name")" && "$tarnel" "$out/$(basename "$source_name")" "${args[@]:1}") \
    >"$work/$name/tarnel.out" 2>/dev/null
  tarnel_status=$?
  compared=$((compared + 1))

  cmp -s "$work/$name/helper.out" "$work/$name/tarnel.out" ||
    { echo "FAIL: $name: the console text differs"; diff "$work/$name/tarnel.out" "$work/$name/helper.out" | head -5; failures=$((failures + 1)); }
  [[ $helper_status == "$tarnel_status" ]] ||
    { echo "FAIL: $name: status $helper_status, tarnel's $tarnel_status"; failures=$((failures + 1)); }
  ((tarnel_status == 0)) || continue
  stem=$(basename "$source_name") && stem=${stem%%.*}
  for f in "$stem.bin" "${listing:+$stem.lst}"; do
    [[ -n $f ]] || continue
    cmp -s "$work/$name/helper/$f" "$out/$f" || { echo "FAIL: $name: $f differs"; failures=$((failures + 1)); }
  done
done

((compared >= 100)) || { echo "FAIL: only $compared cases compared"; failures=$((failures + 1)); }
if ((failures)); then
  echo "$failures failed of $compared cases"
  exit 1
fi
echo "tarnel-image against tarnel: $compared golden cases the same"
