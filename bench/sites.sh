#!/usr/bin/env bash
# Benchmarks whole sites and prints Markdown tables: a tree run against the same files in
# one folder; --link-pages on a tree of real pages against a clean run with a user list
# of as many keywords as the site has names; and the time and peak memory of
# --link-pages over generated trees of small pages in nested folders (to 100,000 pages),
# and of pages ten times as large.
#
#   bench/sites.sh [CORPUS_DIR]     (default /tmp/quillmere-bench; bench/run.sh runs it last)
#
# CORPUS_DIR is a corpus of bench/run.sh: its site/ folder is spread over nested folders
# for the first table; its tree/ folder, which bench/real_corpus.sh writes (Python's
# documentation as it is installed), is linked for the second (left out without one).
# RUNS (default 5) runs make a median; peak memory is the largest resident set
# /usr/bin/time saw; CPU time is user and system time together, which other work on a
# shared machine disturbs less than the wall time. TREE_PAGES (default 100000) is the size of the largest generated
# tree. BUILD_DIR names a build to measure instead of building build/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh wamerican time $(grep -v '^#' scripts/packages.txt)
if [ -z "${BUILD_DIR:-}" ]; then
  scripts/build.sh >/dev/null
fi
build="${BUILD_DIR:-$PWD/build}"
corpus="${1:-/tmp/quillmere-bench}"
runs="${RUNS:-5}"
tree_pages="${TREE_PAGES:-100000}"
cli="$build/cli/quillmere-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME="$work/cache"

if [ ! -f "$corpus/urls.txt" ]; then
  echo "Writing the corpus to $corpus ..." >&2
  "$build/bench/make_corpus" /usr/share/dict/american-english "$corpus"
fi

# Prints "MICROSECONDS PEAK_KB CPU_SECONDS" for one run of the command into an emptied
# $work/out.
time_once() {
  rm -rf "$work/out" && mkdir "$work/out"
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%M %U %S" -o "$work/mem" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(tail -1 "$work/mem" | awk '{ printf "%d %.2f", $1, $2 + $3 }')"
}

# Prints "MEDIAN_SECONDS PEAK_KB MEDIAN_CPU_SECONDS" over $runs runs, after one warm-up run.
time_median() {
  time_once "$@" >/dev/null
  local i wall kb cpu times=() cpus=() peak=0
  for ((i = 0; i < runs; i++)); do
    read -r wall kb cpu < <(time_once "$@")
    times+=("$wall")
    cpus+=("$cpu")
    (( kb > peak )) && peak=$kb
  done
  local middle=$(( (runs + 1) / 2 ))
  awk -v us="$(printf '%s\n' "${times[@]}" | sort -n | sed -n "${middle}p")" -v kb="$peak" \
    -v cpu="$(printf '%s\n' "${cpus[@]}" | sort -g | sed -n "${middle}p")" 'BEGIN { printf "%.3f %d %.2f\n", us / 1e6, kb, cpu }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.0f MB", kb / 1024 }'; }
links_in() { grep -rho 'data-quillmere' "$1" | wc -l; }

echo "Sites: $(nproc) cores; median of $runs runs; load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)."

# 1. The corpus's pages spread over nested folders (page i in a<i mod 8>/b<i mod 5>/), run
# with --recursive, against the same pages in one folder.
n=0
while IFS= read -r page; do
  folder="$work/tree/a$((n % 8))/b$((n % 5))"
  mkdir -p "$folder"
  cp "$corpus/site/$page" "$folder/"
  n=$((n + 1))
done < <(ls "$corpus/site")
echo
echo "| $n pages, 1000 keywords | one folder | the same pages in 40 nested folders | tree / one folder | CPU: one folder | CPU: tree | CPU: tree / one folder |"
echo "|---|---|---|---|---|---|---|"
for mode in classic clean; do
  lists=(--mode "$mode" --seed 1 -k "$corpus/keywords-1000.txt" -u "$corpus/urls.txt")
  read -r flat_s _ flat_cpu < <(time_median "$cli" "${lists[@]}" "$corpus/site" "$work/out")
  read -r tree_s _ tree_cpu < <(time_median "$cli" --recursive "${lists[@]}" "$work/tree" "$work/out")
  echo "| $mode | ${flat_s} s | ${tree_s} s | $(ratio "$tree_s" "$flat_s") | ${flat_cpu} s | ${tree_cpu} s | $(ratio "$tree_cpu" "$flat_cpu") |"
done
rm -rf "$work/tree"

# 2. The real pages kept as a tree, linked to each other by their names, against a clean
# run of the same tree with a user list of as many keywords as the site has names that
# link (the corpus's own words, which the pages mention as often as real terms).
if [ -d "$corpus/tree" ]; then
  # The pages keep their names ("os.path.html" would become "os.html").
  tree=(--recursive --no-html --mode clean --seed 1)
  "$cli" "${tree[@]}" --link-pages --dry-run --report "$work/site.json" "$corpus/tree" "$work/out" >/dev/null
  names=$(grep -c '"status": "used"' "$work/site.json")
  head -n "$names" "$corpus/keywords-100000.txt" >"$work/as-many.txt"
  pages=$(find "$corpus/tree" -type f -name '*.html' | wc -l)
  echo
  echo "| $pages real pages in their tree ($(du -sm --apparent-size "$corpus/tree" | cut -f1) MB), clean mode | time | / user list | CPU | CPU / user list | peak memory | links |"
  echo "|---|---|---|---|---|---|---|"
  read -r user_s user_kb user_cpu < <(time_median "$cli" "${tree[@]}" -k "$work/as-many.txt" -u "$corpus/urls.txt" \
    "$corpus/tree" "$work/out")
  echo "| a user list of $names keywords | ${user_s} s | 1.00x | ${user_cpu} s | 1.00x | $(mb "$user_kb") | $(links_in "$work/out") |"
  read -r pages_s pages_kb pages_cpu < <(time_median "$cli" "${tree[@]}" --link-pages "$corpus/tree" "$work/out")
  echo "| --link-pages ($names names that link) | ${pages_s} s | $(ratio "$pages_s" "$user_s") | ${pages_cpu} s | $(ratio "$pages_cpu" "$user_cpu") | $(mb "$pages_kb") | $(links_in "$work/out") |"
  read -r capped_s capped_kb capped_cpu < <(time_median "$cli" "${tree[@]}" --link-pages --max-links-to-page 10 \
    "$corpus/tree" "$work/out")
  echo "| --link-pages --max-links-to-page 10 | ${capped_s} s | $(ratio "$capped_s" "$user_s") | ${capped_cpu} s | $(ratio "$capped_cpu" "$user_cpu") | $(mb "$capped_kb") | $(links_in "$work/out") |"
fi

# 3. Generated trees of pages named "Topic N", 100 to a folder three folders deep, each
# mentioning three others; the filler makes pages of about 600 bytes, or 5 KB. Every
# row compiles its names (--no-cache), so that the rows differ only by their pages.
# Prints the tree's page count, size, and the run's time, peak memory and links.
make_tree() {  # FOLDER PAGES FILLER_SENTENCES
  rm -rf "$1"
  awk -v pages="$2" -v root="$1" 'BEGIN {
    for (f = 0; f < pages; f += 100) printf "%s/s%d/t%d/u%d\n", root, f / 10000, (f / 1000) % 10, (f / 100) % 10 }' |
    xargs mkdir -p
  awk -v pages="$2" -v root="$1" -v filler="$3" 'BEGIN {
    for (i = 0; i < pages; i++) {
      file = sprintf("%s/s%d/t%d/u%d/topic-%d.html", root, i / 10000, (i / 1000) % 10, (i / 100) % 10, i)
      text = ""
      for (k = 0; k < filler; k++) text = text "Plain words about soil, seeds and the weather, with nothing to link. "
      printf "<html><head><title>Topic %d | Bench</title></head><body>\n<h1>Topic %d</h1>\n", i, i > file
      printf "<p>%s See Topic %d, Topic %d and Topic %d.</p>\n</body></html>\n", text, (i * 7 + 1) % pages,
        (i * 13 + 5) % pages, (i * 31 + 11) % pages > file
      close(file)
    } }'
}
echo
echo "| generated tree, --recursive --mode clean --link-pages | size | time | CPU | peak memory | links |"
echo "|---|---|---|---|---|---|"
for shape in "$((tree_pages / 10)) 7" "$((tree_pages / 10)) 70" "$tree_pages 7"; do
  read -r count filler <<<"$shape"
  make_tree "$work/generated" "$count" "$filler"
  size=$(du -sm --apparent-size "$work/generated" | cut -f1)
  read -r gen_s gen_kb gen_cpu < <(time_once "$cli" --recursive --mode clean --link-pages --no-cache --seed 1 "$work/generated" \
    "$work/out" | awk '{ printf "%.3f %d %s\n", $1 / 1e6, $2, $3 }')
  echo "| $count pages of $( [ "$filler" -gt 7 ] && echo "about 5 KB" || echo "about 600 bytes" ) | ${size} MB | ${gen_s} s | ${gen_cpu} s | $(mb "$gen_kb") | $(links_in "$work/out") |"
done
rm -rf "$work/generated" "$work/out"

echo
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
