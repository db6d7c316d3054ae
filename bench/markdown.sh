#!/usr/bin/env bash
# Benchmarks the clean mode on real Markdown and prints a Markdown table: the .md files
# Debian ships (bench/markdown_corpus.sh) beside the same pages rendered to HTML, each
# run against `cp -r` of its own folder, so that the two ratios compare what linking
# Markdown costs with what linking HTML costs over the same text.
#
#   bench/markdown.sh [MARKDOWN_CORPUS]   (default /tmp/quillmere-bench-markdown, made on
#                                          first use; bench/run.sh runs it too)
#
# RUNS (default 5) runs make a median, wall time and CPU time (user and system, which
# other work on a shared machine disturbs less). BUILD_DIR names a build to measure
# instead of building build/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh time $(grep -v '^#' scripts/packages.txt)
if [ -z "${BUILD_DIR:-}" ]; then
  scripts/build.sh >/dev/null
fi
build="${BUILD_DIR:-$PWD/build}"
corpus="${1:-/tmp/quillmere-bench-markdown}"
runs="${RUNS:-5}"
cli="$build/cli/quillmere-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME="$work/cache"

if [ ! -f "$corpus/urls.txt" ]; then
  echo "Writing the Markdown corpus to $corpus ..." >&2
  BUILD_DIR="$build" bench/markdown_corpus.sh "$corpus"
fi

# Prints "MEDIAN_WALL_SECONDS MEDIAN_CPU_SECONDS" over $runs runs, after one warm-up run;
# the output folder is emptied before each.
time_median() {
  local i walls=() cpus=()
  for ((i = 0; i <= runs; i++)); do
    rm -rf "$work/out" && mkdir "$work/out"
    /usr/bin/time -f "%e %U %S" -o "$work/cpu" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    ((i == 0)) && continue
    read -r wall user system <"$work/cpu"
    walls+=("$wall")
    cpus+=("$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')")
  done
  local middle=$(( (runs + 1) / 2 ))
  echo "$(printf '%s\n' "${walls[@]}" | sort -g | sed -n "${middle}p") $(printf '%s\n' "${cpus[@]}" | sort -g | sed -n "${middle}p")"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1fx", a / (b > 0 ? b : 0.005) }'; }

read -r md_cp _ < <(time_median cp -r "$corpus/site/." "$work/out")
read -r html_cp _ < <(time_median cp -r "$corpus/html/." "$work/out")
echo "Markdown: $(ls "$corpus/site" | wc -l) files, $(du -sm "$corpus/site" | cut -f1) MB; cp -r ${md_cp} s." \
  "As HTML: $(du -sm "$corpus/html" | cut -f1) MB; cp -r ${html_cp} s."
echo
echo "| keywords | Markdown, clean | Markdown / cp -r | CPU | as HTML, clean | HTML / cp -r | CPU | Markdown / HTML (CPU) | links, Markdown / HTML |"
echo "|---|---|---|---|---|---|---|---|---|"
for n in 10 1000 10000; do
  args=(--mode clean --seed 1 --max-per-keyword 0 -k "$corpus/keywords-$n.txt" -u "$corpus/urls.txt")
  read -r md_s md_cpu < <(time_median "$cli" "${args[@]}" --filter '*.md' "$corpus/site" "$work/out")
  md_links=$(cat "$work/out"/* | grep -o '> "")' | wc -l)
  read -r html_s html_cpu < <(time_median "$cli" "${args[@]}" --filter '*.html' "$corpus/html" "$work/out")
  html_links=$(cat "$work/out"/* | grep -o 'data-quillmere' | wc -l)
  echo "| $n | ${md_s} s | $(ratio "$md_s" "$md_cp") | ${md_cpu} s | ${html_s} s | $(ratio "$html_s" "$html_cp") | ${html_cpu} s |" \
    "$(ratio "$md_cpu" "$html_cpu") | $md_links / $html_links |"
done
echo
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
