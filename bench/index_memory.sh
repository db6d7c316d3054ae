#!/usr/bin/env bash
# What preparing a keyword list costs: the peak memory of quillmere-cli over an empty
# folder (nothing but the list's preparation) for lists of several sizes and keyword
# lengths, less that of an empty list, beside KeywordIndex::EstimatedBytes' figure. The
# estimate (engine/keywords/KeywordIndex.cpp) is fitted to these rows and must stay above them.
#
#   bench/index_memory.sh [QUILLMERE_CLI]     (default build/cli/quillmere-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
cli="${1:-$PWD/build/cli/quillmere-cli}"
words=/usr/share/dict/american-english
[ -r "$words" ] || scripts/ensure-packages.sh wamerican
[ -x /usr/bin/time ] || scripts/ensure-packages.sh time
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty" "$work/out"

# The estimate's constants, read from the source so that the table shows the current one.
constant() { grep -oE "$1 = [^;]+" engine/keywords/KeywordIndex.cpp | sed -E 's/.*= //; s/std::size_t\{([0-9]+)\} << ([0-9]+)/\1 * 2^\2/'; }
fixed=$(awk "BEGIN { print $(constant kEstimateFixed) }")
per_keyword=$(constant kEstimatePerKeyword)
per_byte=$(constant kEstimatePerByte)

peak_kb() {
  /usr/bin/time -f "%M" -o "$work/mem" "$cli" --memory-limit 64G -k "$1" "$work/empty" "$work/out" >/dev/null
  cat "$work/mem"
}

# N random keywords of L lower-case letters, the same every time.
random_list() {
  awk -v n="$1" -v len="$2" 'BEGIN { srand(7); for (i = 0; i < n; i++) { s = ""; for (j = 0; j < len; j++) s = s sprintf("%c", 97 + int(rand() * 26)); print s } }'
}

: >"$work/none.txt"
base=$(peak_kb "$work/none.txt")
echo "Peak memory of an empty list: $((base / 1024)) MB (subtracted below)."
echo
echo "| keywords | kind | bytes of keywords | preparation | estimate | estimate / preparation |"
echo "|---|---|---|---|---|---|"
row() {  # LIST KIND
  local n bytes kb estimate
  n=$(wc -l <"$1")
  bytes=$(( $(wc -c <"$1") - n ))
  kb=$(( $(peak_kb "$1") - base ))
  estimate=$(awk -v f="$fixed" -v k="$per_keyword" -v b="$per_byte" -v n="$n" -v s="$bytes" \
    'BEGIN { printf "%.0f", (f + k * n + b * s) / 1024 }')
  awk -v n="$n" -v kind="$2" -v s="$bytes" -v kb="$kb" -v e="$estimate" \
    'BEGIN { printf "| %d | %s | %d | %.1f MB | %.1f MB | %.2f |\n", n, kind, s, kb / 1024, e / 1024, (kb > 0) ? e / kb : 0 }'
}
for n in 1000 10000 100000; do
  head -n "$n" "$words" >"$work/words-$n.txt"
  row "$work/words-$n.txt" "dictionary words"
done
for len in 8 64 512 4096; do
  for n in 1000 10000; do
    random_list "$n" "$len" >"$work/random-$n-$len.txt"
    row "$work/random-$n-$len.txt" "random, $len bytes each"
  done
done
random_list 100000 64 >"$work/random-100000-64.txt"
row "$work/random-100000-64.txt" "random, 64 bytes each"
