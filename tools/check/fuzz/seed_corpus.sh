#!/usr/bin/env bash
# Builds the seed corpus of fuzz_check and fuzz_face: the seeds of
# fuzz_assemble (fuzz/seed_corpus.sh, a main file and one include named
# "i"), and each lint case's files as "m.a51 \n%%\n i \n%%\n j", its main
# file first and the names of the others in it turned into "i" and "j".
#   tools/check/fuzz/seed_corpus.sh OUT_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${1:?usage: seed_corpus.sh OUT_DIR}
mkdir -p "$out"
"$root/fuzz/seed_corpus.sh" "$out" >/dev/null
n=0
for dir in "$root"/tools/lint/tests/*/in; do
  [ -d "$dir" ] || continue
  case_name=$(basename "$(dirname "$dir")")
  main=$dir/main.a51
  [ -f "$main" ] || main=$(find "$dir" -maxdepth 1 -type f -name '*.a51' | sort | head -1)
  [ -n "$main" ] && [ -f "$main" ] || continue
  mapfile -t others < <(find "$dir" -maxdepth 1 -type f ! -path "$main" | sort | head -2)
  script=""
  names=(i j)
  for k in "${!others[@]}"; do
    base=$(basename "${others[$k]}")
    script+="s|\"$base\"|\"${names[$k]}\"|g;"
  done
  {
    sed "$script" "$main"
    for other in "${others[@]}"; do printf '\n%%%%\n'; sed "$script" "$other"; done
  } >"$out/lint-$case_name"
  n=$((n + 1))
done
echo "$(find "$out" -type f | wc -l) seeds in $out ($n from the lint cases)"
