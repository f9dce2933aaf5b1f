#!/usr/bin/env bash
# Runs a case's input through a built tarnel and shows what it printed and
# wrote, to be checked line by line against what the case should show:
#   tests/golden/record.sh build/tarnel tests/golden/cases/NAME [--write]
# With --write it stores stdout, status and the written .bin (as .bin.hex)
# and .lst files in the case folder; read every stored byte before you commit.
set -euo pipefail
tarnel=$(realpath "$1"); dir=$(realpath "$2"); mode=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -d "$dir/in" ] && cp -aL "$dir/in/." "$work/"
before=$(cd "$work" && find . -type f | sort)
set +e
(cd "$work" && "$tarnel" $(cat "$dir/cmd")) >"$work/.stdout"
status=$?
set -e
echo "status $status"; cat "$work/.stdout"
if [ "$mode" = --write ]; then
  cp "$work/.stdout" "$dir/stdout"; echo "$status" >"$dir/status"
  mkdir -p "$dir/out"
  for f in $(cd "$work" && find . -type f \( -name '*.bin' -o -name '*.lst' \) | sort); do
    case "$f" in
      *.bin) od -An -v -tx1 "$work/$f" | tr a-f A-F | sed 's/^ //' >"$dir/out/${f#./}.hex" ;;
      *) cp "$work/$f" "$dir/out/${f#./}" ;;
    esac
  done
fi
