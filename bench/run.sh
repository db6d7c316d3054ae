#!/usr/bin/env bash
# Benchmarks quillmere-cli against `cp -r` of the same tree and against the
# straightforward engine, and prints one Markdown table.
#
#   bench/run.sh [CORPUS_DIR]     (default /tmp/quillmere-bench; made on first use)
#
# Wall times are medians of RUNS runs (default 5) with a warm cache; peak memory is the
# largest resident set /usr/bin/time saw. The reference runs once, and only where it
# finishes in reasonable time (REFERENCE_MAX keywords, default 1000).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh wamerican time $(grep -v '^#' scripts/packages.txt)
scripts/build.sh >/dev/null

corpus="${1:-/tmp/quillmere-bench}"
runs="${RUNS:-5}"
reference_max="${REFERENCE_MAX:-1000}"
cli="$PWD/build/cli/quillmere-cli"
reference="$PWD/build/bench/reference_convert"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ ! -f "$corpus/urls.txt" ]; then
  echo "Writing the corpus to $corpus ..." >&2
  build/bench/make_corpus /usr/share/dict/american-english "$corpus"
fi

# Prints "SECONDS PEAK_KB" for one run of the command; the output folder is emptied first.
time_once() {
  rm -rf "$work/out" && mkdir "$work/out"
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/mem" "$@" >/dev/null
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(cat "$work/mem")"
}

# Prints "MEDIAN_SECONDS PEAK_KB" over $runs runs, after one warm-up run.
time_median() {
  time_once "$@" >/dev/null
  local i line times=() peak=0
  for ((i = 0; i < runs; i++)); do
    line=$(time_once "$@")
    times+=("${line% *}")
    (( ${line#* } > peak )) && peak=${line#* }
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  awk -v us="$median" -v kb="$peak" 'BEGIN { printf "%.3f %d\n", us / 1e6, kb }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1fx", a / b }'; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.0f MB", kb / 1024 }'; }

site_mb=$(du -sm "$corpus/site" | cut -f1)
echo "Corpus: $(ls "$corpus/site" | wc -l) files, ${site_mb} MB; $(nproc) cores; median of $runs runs."
echo
echo "| input | keywords | quillmere-cli | cp -r | cli / cp | reference | reference / cli | peak memory | output | cp -r of the output |"
echo "|---|---|---|---|---|---|---|---|---|---|"

read -r cp_s _ < <(time_median cp -r "$corpus/site/." "$work/out")
declare -A classic_s
for n in 10 1000 10000 100000; do
  read -r cli_s cli_kb < <(time_median "$cli" --seed 1 -k "$corpus/keywords-$n.txt" -u "$corpus/urls.txt" \
    "$corpus/site" "$work/out")
  classic_s[$n]=$cli_s
  # What copying the output alone costs: a floor for a run that writes that much.
  rm -rf "$work/result" && mv "$work/out" "$work/result"
  out_mb=$(du -sm "$work/result" | cut -f1)
  read -r out_cp_s _ < <(time_median cp -r "$work/result/." "$work/out")
  rm -rf "$work/result"
  ref_cell="-"; ref_ratio="-"
  if (( n <= reference_max )); then
    read -r ref_s _ < <(time_once "$reference" 1 "$corpus/keywords-$n.txt" "$corpus/urls.txt" "$corpus/site" "$work/out" |
      awk '{ printf "%.3f %d\n", $1 / 1e6, $2 }')
    ref_cell="${ref_s} s"; ref_ratio=$(ratio "$ref_s" "$cli_s")
  fi
  echo "| site | $n | ${cli_s} s | ${cp_s} s | $(ratio "$cli_s" "$cp_s") | $ref_cell | $ref_ratio | $(mb "$cli_kb") | ${out_mb} MB | ${out_cp_s} s |"
done

# Building the matcher for the largest list, apart: a run over an empty folder.
mkdir -p "$work/empty"
read -r compile_s compile_kb < <(time_median "$cli" -k "$corpus/keywords-100000.txt" "$work/empty" "$work/out")
echo "| empty folder (list preparation only) | 100000 | ${compile_s} s | - | - | - | - | $(mb "$compile_kb") | - | - |"

for name in long-line long-line-10x; do
  size=$(du -m "$corpus/$name/line.htm" | cut -f1)
  read -r cp_line _ < <(time_median cp -r "$corpus/$name/." "$work/out")
  read -r line_s line_kb < <(time_median "$cli" --seed 1 -k "$corpus/needle.txt" -u "$corpus/urls.txt" \
    "$corpus/$name" "$work/out")
  echo "| one ${size} MB line, $( [ "$name" = long-line ] && echo 200,000 || echo 2,000,000 ) links | 1 | ${line_s} s | ${cp_line} s | $(ratio "$line_s" "$cp_line") | - | - | $(mb "$line_kb") | $(du -sm "$work/out" | cut -f1) MB | - |"
done

# The clean mode on the same corpus and lists, default clean settings (one link per
# keyword and file, whole words), both on all cores.
echo
echo "| input | keywords | classic | clean | clean / classic | clean / cp -r | clean peak memory | clean output | links |"
echo "|---|---|---|---|---|---|---|---|---|"
for n in 10 1000 10000 100000; do
  read -r clean_s clean_kb < <(time_median "$cli" --mode clean --seed 1 -k "$corpus/keywords-$n.txt" \
    -u "$corpus/urls.txt" "$corpus/site" "$work/out")
  links=$(cat "$work/out"/* | grep -o 'data-quillmere' | wc -l)
  echo "| site | $n | ${classic_s[$n]} s | ${clean_s} s | $(ratio "$clean_s" "${classic_s[$n]}") | $(ratio "$clean_s" "$cp_s") | $(mb "$clean_kb") | $(du -sm "$work/out" | cut -f1) MB | $links |"
done
