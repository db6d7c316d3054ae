#!/usr/bin/env bash
# Benchmarks quillmere-cli against `cp -r` of the same tree, a copy through user space
# and the straightforward engine, and prints Markdown tables: the site with lists of
# several sizes (the compiled list kept and not), lists of the site's most common words
# (whose links multiply), single long lines, a run split into shards, the clean mode,
# review before writing (--suggest beside a dry run, --apply beside the run), whole
# sites (bench/sites.sh: trees, pages linked to each other), Markdown beside the same
# pages as HTML (bench/markdown.sh), and a keyword's written
# forms and Unicode case (and legacy encodings, where the corpus has them).
#
#   bench/run.sh [CORPUS_DIR]     (default /tmp/quillmere-bench; made on first use)
#   TABLES="review clean" bench/run.sh ...   only those tables, of: classic, common,
#                                 shards, clean, forms, review, case, markdown, sites
#
# The default corpus is generated (bench/make_corpus); bench/real_corpus.sh DIR writes one
# of real third-party pages with lists of their visible words, and
# bench/multilingual_corpus.sh DIR one of pages in several scripts, to run this on as DIR.
#
# Wall times are medians of RUNS runs (default 5) with a warm cache; peak memory is the
# largest resident set /usr/bin/time saw. The reference runs once, and only where it
# finishes in reasonable time (REFERENCE_MAX keywords, default 1000). BUILD_DIR names a
# build to measure instead of building build/. Compiled lists are kept in a cache folder
# of the benchmark's own, empty when it starts.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh wamerican time $(grep -v '^#' scripts/packages.txt)
if [ -z "${BUILD_DIR:-}" ]; then
  scripts/build.sh >/dev/null
fi
build="${BUILD_DIR:-$PWD/build}"

corpus="${1:-/tmp/quillmere-bench}"
runs="${RUNS:-5}"
reference_max="${REFERENCE_MAX:-1000}"
cli="$build/cli/quillmere-cli"
reference="$build/bench/reference_convert"
copy="$build/bench/copy_tree"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME="$work/cache"

if [ ! -f "$corpus/urls.txt" ]; then
  echo "Writing the corpus to $corpus ..." >&2
  "$build/bench/make_corpus" /usr/share/dict/american-english "$corpus"
fi

# Prints "SECONDS PEAK_KB" for one run of the command; the output folder is emptied first.
# A run that fails leaves its message in $work/failed.
time_once() {
  rm -rf "$work/out" && mkdir "$work/out"
  local start end
  start=$(date +%s%N)
  if ! /usr/bin/time -f "%M" -o "$work/mem" "$@" >/dev/null 2>"$work/err"; then
    grep -v '^Command exited' "$work/err" | tail -1 >"$work/failed"
  fi
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(tail -1 "$work/mem")"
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

# Prints "MEDIAN_WALL_SECONDS MEDIAN_CPU_SECONDS" (user and system time) over $runs runs,
# after one warm-up run; the output folder is emptied before each, and the suggestion
# file removed, so that each run writes what it writes anew (replacing the last run's
# file of hundreds of megabytes would time the system freeing it too).
time_cpu_median() {
  local i walls=() cpus=()
  for ((i = 0; i <= runs; i++)); do
    rm -rf "$work/out" "$work/suggestions.csv" && mkdir "$work/out"
    /usr/bin/time -f "%e %U %S" -o "$work/cpu" "$@" >/dev/null 2>&1 || true
    ((i == 0)) && continue
    read -r wall user system <"$work/cpu"
    walls+=("$wall")
    cpus+=("$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')")
  done
  local middle=$(((runs + 1) / 2))
  echo "$(printf '%s\n' "${walls[@]}" | sort -n | sed -n "${middle}p") $(printf '%s\n' "${cpus[@]}" | sort -n | sed -n "${middle}p")"
}

# The same for two commands, "A... -- B...", run turn about so that the machine's drift
# weighs on both alike: prints "WALL_A CPU_A WALL_B CPU_B".
time_cpu_median_pair() {
  local a=() b=() i walls_a=() cpus_a=() walls_b=() cpus_b=() wall user system
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  one() {
    rm -rf "$work/out" "$work/suggestions.csv" && mkdir "$work/out"
    /usr/bin/time -f "%e %U %S" -o "$work/cpu" "$@" >/dev/null 2>&1 || true
    read -r wall user system <"$work/cpu"
    echo "$wall $(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')"
  }
  one "${a[@]}" >/dev/null
  one "${b[@]}" >/dev/null
  for ((i = 0; i < runs; i++)); do
    read -r wall user < <(one "${a[@]}")
    walls_a+=("$wall") && cpus_a+=("$user")
    read -r wall user < <(one "${b[@]}")
    walls_b+=("$wall") && cpus_b+=("$user")
  done
  local middle=$(((runs + 1) / 2))
  median() { printf '%s\n' "$@" | sort -n | sed -n "${middle}p"; }
  echo "$(median "${walls_a[@]}") $(median "${cpus_a[@]}") $(median "${walls_b[@]}") $(median "${cpus_b[@]}")"
}

# Whether the table named $1 is asked for (all when TABLES is empty).
want() { [ -z "${TABLES:-}" ] || [[ " $TABLES " == *" $1 "* ]]; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1fx", a / b }'; }
ratio2() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.0f MB", kb / 1024 }'; }

# "MEDIAN_SECONDS" of copying the output tree the last run left in $work/out, and its
# size in MB: the floor for a run that writes that much. The output stays in $work/out.
output_copy() {
  rm -rf "$work/result" && mv "$work/out" "$work/result"
  local mb
  mb=$(du -sm "$work/result" | cut -f1)
  read -r out_cp_s _ < <(time_median cp -r "$work/result/." "$work/out")
  rm -rf "$work/out" && mv "$work/result" "$work/out"
  echo "$out_cp_s $mb"
}

site_mb=$(du -sm "$corpus/site" | cut -f1)
echo "Corpus: $(ls "$corpus/site" | wc -l) files, ${site_mb} MB; $(nproc) cores; median of $runs runs;" \
  "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)."
echo
read -r cp_s _ < <(time_median cp -r "$corpus/site/." "$work/out")
read -r copy_s _ < <(time_median "$copy" "$corpus/site" "$work/out")
declare -A classic_s
# The lists the corpus has (the multi-script one has none of 100,000 keywords).
lists=()
for n in 10 1000 10000 100000; do [ -f "$corpus/keywords-$n.txt" ] && lists+=("$n"); done
largest=${lists[-1]}

if want classic; then
echo "| input | keywords | quillmere-cli | cp -r | user-space copy | cli / cp | cli / copy | reference | reference / cli | peak memory | output | cp -r of the output |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
# site_row LABEL N [OPTION...]: the classic mode over the site with keyword list N.
site_row() {
  local label=$1 n=$2
  shift 2
  read -r cli_s cli_kb < <(time_median "$cli" "$@" --seed 1 -k "$corpus/keywords-$n.txt" -u "$corpus/urls.txt" \
    "$corpus/site" "$work/out")
  read -r out_cp_s out_mb < <(output_copy)
  ref_cell="-"; ref_ratio="-"
  if (( n <= reference_max )) && [ $# -eq 0 ]; then
    read -r ref_s _ < <(time_once "$reference" 1 "$corpus/keywords-$n.txt" "$corpus/urls.txt" "$corpus/site" "$work/out" |
      awk '{ printf "%.3f %d\n", $1 / 1e6, $2 }')
    ref_cell="${ref_s} s"; ref_ratio=$(ratio "$ref_s" "$cli_s")
  fi
  echo "| $label | $n | ${cli_s} s | ${cp_s} s | ${copy_s} s | $(ratio "$cli_s" "$cp_s") | $(ratio "$cli_s" "$copy_s") | $ref_cell | $ref_ratio | $(mb "$cli_kb") | ${out_mb} MB | ${out_cp_s} s |"
}
for n in "${lists[@]}"; do
  # After the warm-up run the compiled list comes from the cache.
  site_row site "$n"
  classic_s[$n]=$cli_s
done
site_row "site, list compiled every run (--no-cache)" "$largest" --no-cache

# Preparing the largest list, apart: runs over an empty folder, compiling the list and
# loading it from the cache.
mkdir -p "$work/empty"
read -r compile_s compile_kb < <(time_median "$cli" --no-cache -k "$corpus/keywords-$largest.txt" "$work/empty" "$work/out")
echo "| empty folder: list compiled (--no-cache) | $largest | ${compile_s} s | - | - | - | - | - | - | $(mb "$compile_kb") | - | - |"
read -r load_s load_kb < <(time_median "$cli" -k "$corpus/keywords-$largest.txt" "$work/empty" "$work/out")
echo "| empty folder: list loaded from the cache | $largest | ${load_s} s | - | - | - | - | - | - | $(mb "$load_kb") | - | - |"

for name in long-line long-line-10x; do
  [ -f "$corpus/$name/line.htm" ] || continue  # a corpus of real pages has none
  size=$(du -m "$corpus/$name/line.htm" | cut -f1)
  read -r cp_line _ < <(time_median cp -r "$corpus/$name/." "$work/out")
  read -r copy_line _ < <(time_median "$copy" "$corpus/$name" "$work/out")
  read -r line_s line_kb < <(time_median "$cli" --seed 1 -k "$corpus/needle.txt" -u "$corpus/urls.txt" \
    "$corpus/$name" "$work/out")
  echo "| one ${size} MB line, $( [ "$name" = long-line ] && echo 200,000 || echo 2,000,000 ) links | 1 | ${line_s} s | ${cp_line} s | ${copy_line} s | $(ratio "$line_s" "$cp_line") | $(ratio "$line_s" "$copy_line") | - | - | $(mb "$line_kb") | $(du -sm "$work/out" | cut -f1) MB | - |"
done
fi

if want common; then
# Lists of the site's own most common words, markup words included ("a", "href",
# "span", ...): every link the classic mode inserts holds some of them, so later
# keywords are linked inside earlier links and the output multiplies. On the whole site
# the 10-word list writes about 38 GB, so these rows take its first pages.
sample_pages="${SAMPLE_PAGES:-20}"
mkdir "$work/sample"
find "$corpus/site" -maxdepth 1 -type f \( -name '*.htm' -o -name '*.html' \) | sort | awk -v n="$sample_pages" 'NR <= n' |
  xargs cp -t "$work/sample"
bench/common_words.sh 1000 "$corpus/site" >"$work/common-1000.txt"
head -n 10 "$work/common-1000.txt" >"$work/common-10.txt"
echo
echo "| input | keywords | quillmere-cli | peak memory | output | cp -r of the output | cli / cp of the output |"
echo "|---|---|---|---|---|---|---|"
for n in 10 1000; do
  rm -f "$work/failed"
  read -r grow_s grow_kb < <(time_median "$cli" --seed 1 -k "$work/common-$n.txt" -u "$corpus/urls.txt" "$work/sample" "$work/out")
  if [ -s "$work/failed" ]; then
    echo "| first $sample_pages pages ($(du -sm "$work/sample" | cut -f1) MB) | $n most common words | fails after ${grow_s} s: $(cat "$work/failed") | $(mb "$grow_kb") | - | - | - |"
    continue
  fi
  read -r grow_cp_s grow_mb < <(output_copy)
  echo "| first $sample_pages pages ($(du -sm "$work/sample" | cut -f1) MB) | $n most common words | ${grow_s} s | $(mb "$grow_kb") | ${grow_mb} MB | ${grow_cp_s} s | $(ratio "$grow_s" "$grow_cp_s") |"
done
rm -rf "$work/out"
fi

if want shards; then
# A run split into two shards run side by side by GNU parallel, against one run: the plan
# (the counting pass alone), then the shards from it; the trees must be the same.
shards="${SHARDS:-2}"
mkdir -p "$work/one"
"$cli" --seed 1 -k "$corpus/keywords-1000.txt" -u "$corpus/urls.txt" "$corpus/site" "$work/one" >/dev/null
read -r one_s one_kb < <(time_median "$cli" --seed 1 -k "$corpus/keywords-1000.txt" -u "$corpus/urls.txt" "$corpus/site" "$work/out")
read -r plan_s plan_kb < <(time_median "$cli" --seed 1 -k "$corpus/keywords-1000.txt" -u "$corpus/urls.txt" \
  --write-plan "$work/site.plan" "$corpus/site" "$work/out")
read -r shard_s shard_kb < <(time_median parallel --will-cite -j "$shards" --halt now,fail=1 "$cli" \
  -k "$corpus/keywords-1000.txt" -u "$corpus/urls.txt" --plan "$work/site.plan" --shard "{}/$shards" \
  "$corpus/site" "$work/out" ::: $(seq "$shards"))
same=$(diff -rq "$work/one" "$work/out" >/dev/null && echo yes || echo NO)
echo
echo "| run of the site, 1000 keywords | time | peak memory of one process | / one run |"
echo "|---|---|---|---|"
echo "| one run (counting pass and conversion on $(nproc) threads) | ${one_s} s | $(mb "$one_kb") | 1.0x |"
echo "| --write-plan: the counting pass alone | ${plan_s} s | $(mb "$plan_kb") | $(ratio "$plan_s" "$one_s") |"
echo "| $shards shards from the plan under \`parallel -j $shards\` (same bytes as one run: $same) | ${shard_s} s | $(mb "$shard_kb") | $(ratio "$shard_s" "$one_s") |"
fi

if want clean; then
# The clean mode on the same corpus and lists, default clean settings (one link per
# keyword and file, whole words), both on all cores.
echo
echo "| input | keywords | classic | clean | clean / classic | clean / cp -r | clean peak memory | clean output | links |"
echo "|---|---|---|---|---|---|---|---|---|"
for n in "${lists[@]}"; do
  read -r clean_s clean_kb < <(time_median "$cli" --mode clean --seed 1 -k "$corpus/keywords-$n.txt" \
    -u "$corpus/urls.txt" "$corpus/site" "$work/out")
  links=$(cat "$work/out"/* | grep -o 'data-quillmere' | wc -l)
  classic_cell="-"; classic_ratio="-"  # the classic table not run
  if [ -n "${classic_s[$n]:-}" ]; then classic_cell="${classic_s[$n]} s"; classic_ratio=$(ratio "$clean_s" "${classic_s[$n]}"); fi
  echo "| site | $n | $classic_cell | ${clean_s} s | $classic_ratio | $(ratio "$clean_s" "$cp_s") | $(mb "$clean_kb") | $(du -sm "$work/out" | cut -f1) MB | $links |"
done
fi

if want forms; then
# Written forms in clean mode: the list with its lines joined in pairs as variants (the
# same forms, half the lines), with English plurals, and a plain run of a list holding
# the plurals' forms as lines of their own, which is what the extra forms cost alone.
echo
echo "| keywords | clean | --variants, lines joined in pairs | --plurals en | plain list of those forms | plurals / plain forms |"
echo "|---|---|---|---|---|---|"
mkdir -p "$work/out"
for n in 1000 10000; do
  list="$corpus/keywords-$n.txt"
  paste -d'|' - - <"$list" >"$work/variants.txt"
  rm -rf "$work/out" && mkdir "$work/out"
  "$cli" --mode clean --plurals en --dry-run --seed 1 -k "$list" -u "$corpus/urls.txt" \
    --report "$work/forms.json" "$corpus/site" "$work/out" >/dev/null
  # The forms from the report (the corpus's words need no JSON unescaping).
  grep -o '"form": "[^"]*"' "$work/forms.json" | sed 's/^"form": "//; s/"$//' >"$work/forms.txt"
  read -r plain_s _ < <(time_median "$cli" --mode clean --seed 1 -k "$list" -u "$corpus/urls.txt" "$corpus/site" "$work/out")
  read -r variants_s _ < <(time_median "$cli" --mode clean --variants --seed 1 -k "$work/variants.txt" \
    -u "$corpus/urls.txt" "$corpus/site" "$work/out")
  read -r plurals_s _ < <(time_median "$cli" --mode clean --plurals en --seed 1 -k "$list" -u "$corpus/urls.txt" \
    "$corpus/site" "$work/out")
  read -r forms_s _ < <(time_median "$cli" --mode clean --seed 1 -k "$work/forms.txt" -u "$corpus/urls.txt" \
    "$corpus/site" "$work/out")
  echo "| $n ($(wc -l <"$work/forms.txt") with plurals) | ${plain_s} s | ${variants_s} s | ${plurals_s} s | ${forms_s} s | $(ratio "$plurals_s" "$forms_s") |"
done
fi

if want review; then
# Review before writing, default clean settings: --suggest beside a dry run of the same
# job (both read and link every page and write nothing in the destination; --suggest
# also writes every considered occurrence to a CSV file), and --apply of that unedited
# file beside the run itself (both write the same bytes). Not with 100,000 keywords:
# their suggestion file of the real pages holds millions of rows (2 GB), no list to read.
echo
# Beside the wall times, the CPU time (user and system) of the first two. Each pair (dry
# run and --suggest, run and --apply) runs turn about.
echo "| keywords | dry run | --suggest | suggest / dry run | dry run, CPU | --suggest, CPU | CPU ratio | rows | run | --apply | apply / run |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for n in 10 1000 10000; do
  list="$corpus/keywords-$n.txt"
  read -r dry_s dry_cpu suggest_s suggest_cpu < <(time_cpu_median_pair \
    "$cli" --mode clean --dry-run --seed 1 -k "$list" -u "$corpus/urls.txt" "$corpus/site" "$work/out" -- \
    "$cli" --mode clean --seed 1 --batch bench -k "$list" -u "$corpus/urls.txt" --suggest "$work/suggestions.csv" \
    "$corpus/site" "$work/out")
  rows=$(( $(wc -l <"$work/suggestions.csv") - 3 ))
  mv "$work/suggestions.csv" "$work/review.csv"
  read -r run_s _ apply_s _ < <(time_cpu_median_pair \
    "$cli" --mode clean --seed 1 --batch bench -k "$list" -u "$corpus/urls.txt" "$corpus/site" "$work/out" -- \
    "$cli" --apply "$work/review.csv" "$corpus/site" "$work/out")
  rm -rf "$work/run" "$work/out" && mkdir "$work/run" "$work/out"
  "$cli" --mode clean --seed 1 --batch bench -k "$list" -u "$corpus/urls.txt" "$corpus/site" "$work/run" >/dev/null
  "$cli" --apply "$work/review.csv" "$corpus/site" "$work/out" >/dev/null
  diff -rq "$work/run" "$work/out" >/dev/null || echo "--apply of $n keywords wrote other bytes than the run" >&2
  echo "| $n | ${dry_s} s | ${suggest_s} s | $(ratio2 "$suggest_s" "$dry_s") | ${dry_cpu} s | ${suggest_cpu} s | $(ratio2 "$suggest_cpu" "$dry_cpu") | $rows | ${run_s} s | ${apply_s} s | $(ratio2 "$apply_s" "$run_s") |"
done
fi

if want case; then
# Unicode case in clean mode: the same runs without and with --ignore-case (on pages of
# non-ASCII text the page is folded to its caseless form, then searched), and, when the
# corpus has the same pages in legacy encodings (bench/multilingual_corpus.sh), the run
# over those, which reads each page through its encoding. Beside the wall time, the CPU
# time (user and system) of the same runs, steadier on a machine others load too.
echo
echo "| keywords | clean | --ignore-case | ignore-case / clean | clean, CPU | --ignore-case, CPU | CPU ratio | legacy encodings | legacy / clean | links, clean / --ignore-case |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for n in "${lists[@]}"; do
  (( n <= 10000 )) || continue
  args=(--seed 1 -k "$corpus/keywords-$n.txt" -u "$corpus/urls.txt")
  read -r plain_s plain_cpu < <(time_cpu_median "$cli" --mode clean "${args[@]}" "$corpus/site" "$work/out")
  plain_links=$(cat "$work/out"/* | grep -o 'data-quillmere' | wc -l)
  read -r caseless_s caseless_cpu < <(time_cpu_median "$cli" --mode clean --ignore-case "${args[@]}" "$corpus/site" "$work/out")
  caseless_links=$(cat "$work/out"/* | grep -o 'data-quillmere' | wc -l)
  legacy_cell="-"; legacy_ratio="-"
  if [ -d "$corpus/site-legacy" ]; then
    read -r legacy_s _ < <(time_cpu_median "$cli" --mode clean "${args[@]}" "$corpus/site-legacy" "$work/out")
    legacy_cell="${legacy_s} s"; legacy_ratio=$(ratio2 "$legacy_s" "$plain_s")
  fi
  echo "| $n | ${plain_s} s | ${caseless_s} s | $(ratio2 "$caseless_s" "$plain_s") | ${plain_cpu} s | ${caseless_cpu} s | $(ratio2 "$caseless_cpu" "$plain_cpu") | $legacy_cell | $legacy_ratio | $plain_links / $caseless_links |"
done
fi

echo
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)."

if want markdown; then
# Markdown in clean mode: Debian's .md files beside the same pages as HTML
# (bench/markdown.sh, on MARKDOWN_CORPUS, default /tmp/quillmere-bench-markdown).
echo
BUILD_DIR="$build" RUNS="$runs" bench/markdown.sh "${MARKDOWN_CORPUS:-/tmp/quillmere-bench-markdown}"
fi

if want sites; then
# Whole sites: trees against one folder, pages linked to each other, large trees.
echo
BUILD_DIR="$build" RUNS="$runs" bench/sites.sh "$corpus"
fi

