# Takes tarnel-image, the peak-RSS wrapper, tarnel, a work folder and a
# limit in kilobytes; runs the helper on large generated sources and fails
# when its peak resident set passes the limit or its outputs leave tarnel's.
set -u
image=$1 peak=$2 tarnel=$3 work=$4 limit=$5
rm -rf "$work" && mkdir -p "$work/src" || exit 1
cd "$work" || exit 1
fails=0
# Under AddressSanitizer freed memory is held back for a while (256 MB by
# default), which would count as the helper's own.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=8"
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# name | source generator (prints the source) | options
rows=(
  "nops|awk 'BEGIN { for (i = 0; i < 1000000; i++) print \"\\tNOP\" }'|--hex --map --depfile out/nops.d"
  "org_islands|awk 'BEGIN { for (i = 0; i < 2000; i++) printf \"\\tORG 0%Xh\\n\\tNOP\\n\", i * 2 }'|--hex"
  "errors|awk 'BEGIN { for (i = 0; i < 200000; i++) print \"\\tFOO\" }'|--depfile out/errors.d"
  "includes|awk 'BEGIN { for (i = 0; i < 200000; i++) print \".include \\\"part.inc\\\"\" }'|--hex --depfile out/includes.d"
)
printf '\tNOP\n' > src/part.inc
for row in "${rows[@]}"; do
  IFS='|' read -r name generate options <<< "$row"
  eval "$generate" > "src/$name.a51"
  # shellcheck disable=SC2086
  kb=$("$peak" "$image" $options -o out "src/$name.a51" 2> "$name.err")
  status=$?
  [ -n "$kb" ] || { fail "$name: no peak RSS"; continue; }
  echo "$name: $kb KB, status $status"
  [ "$kb" -le "$limit" ] || fail "$name: peak RSS $kb KB over $limit KB"
  # Its console text and status are tarnel's.
  (cd src && "$tarnel" "$name" > "../$name.tarnel.out" 2>&1)
  want=$?
  # shellcheck disable=SC2086
  "$image" $options -o out2 "src/$name.a51" 2> /dev/null | sed "s|^$work/out2/||" > "$name.image.out"
  [ "$status" = "$want" ] || fail "$name: status $status, tarnel's $want"
  cmp -s "$name.tarnel.out" "$name.image.out" || fail "$name: console text is not tarnel's"
  if [ "$want" = 0 ]; then
    cmp -s "src/$name.bin" "out/$name.bin" || fail "$name: image is not tarnel's"
  fi
  rm -f "src/$name.bin" "src/$name.a51"
done

# The messages printed again: the first 10000, then how many more there were.
ide=$(grep -c '^src/errors.a51:[0-9]*:[0-9]*: error: ' errors.err)
[ "$ide" = 10000 ] || fail "errors: $ide messages printed again, not 10000"
grep -qx 'tarnel-image: src/errors.a51: 190000 more messages of tarnel, not printed again here' errors.err ||
  fail "errors: no count of the messages not printed again"
# A HEX of 2000 one-byte islands keeps them apart.
records=$(grep -c '^:01' out/org_islands.hex)
[ "$records" = 2000 ] || fail "org_islands: $records one-byte HEX records, not 2000"
grep -c . out/includes.d > /dev/null && [ "$(grep -c 'part.inc' out/includes.d)" -le 2 ] ||
  fail "includes: the dependency file names part.inc more than once a rule"

echo "$fails failed"
[ "$fails" = 0 ]
