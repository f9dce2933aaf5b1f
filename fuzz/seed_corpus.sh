#!/usr/bin/env bash
# Builds a seed corpus for fuzz_assemble from the golden cases and the
# examples: one file per source, "main \n%%\n included", with the included
# file's name in the main text turned into "i".
#   fuzz/seed_corpus.sh OUT_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: seed_corpus.sh OUT_DIR}
mkdir -p "$out"
n=0

# seed NAME MAIN [INCLUDED]
seed() {
  local name=$1 main=$2 inc=${3:-}
  if [ -n "$inc" ]; then
    local base; base=$(basename "$inc")
    { sed "s|\"$base\"|\"i\"|g; s|'$base'|'i'|g" "$main"; printf '\n%%%%\n'; cat "$inc"; } >"$out/$name"
  else
    cp "$main" "$out/$name"
  fi
  n=$((n + 1))
}

for dir in "$root"/tests/golden/cases/*/in; do
  [ -d "$dir" ] || continue
  case_name=$(basename "$(dirname "$dir")")
  mapfile -t files < <(find "$dir" -maxdepth 1 -type f | sort)
  for main in "${files[@]}"; do
    inc=""
    for other in "${files[@]}"; do
      [ "$other" != "$main" ] && grep -qF "$(basename "$other")" "$main" && { inc=$other; break; }
    done
    seed "$case_name-$(basename "$main")" "$main" "$inc"
  done
done

shopt -s nullglob globstar
for main in "$root"/examples/**/*.a51 "$root"/examples/**/*.asm; do
  inc=""
  for other in "$(dirname "$main")"/*.inc "$(dirname "$main")"/*.a51; do
    [ "$other" != "$main" ] && grep -qF "\"$(basename "$other")\"" "$main" && { inc=$other; break; }
  done
  seed "example-$(basename "$main")" "$main" "$inc"
done
echo "$n seeds in $out"
