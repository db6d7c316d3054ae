#!/usr/bin/env bash
# Writes a corpus of real Markdown for bench/run.sh: the .md files Debian's packages ship
# under /usr/share/doc (gzipped ones unpacked) in one folder, site/, as NAME.md; the same
# pages rendered to HTML by cmark-gfm in html/ (so a Markdown run can be set beside an
# HTML run of the same text); 20 URLs; and keyword lists of 10, 1,000 and 10,000 of the
# pages' words, drawn with a fixed random source.
#
#   bench/markdown_corpus.sh [DIR]     (default /tmp/quillmere-bench-markdown), then
#   MARKDOWN_CORPUS=DIR bench/run.sh   (its Markdown table), or the commands it prints
#
# BUILD_DIR names a build to use instead of building build/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh $(grep -v '^#' scripts/packages.txt)
if [ -z "${BUILD_DIR:-}" ]; then
  scripts/build.sh >/dev/null
fi
build="${BUILD_DIR:-$PWD/build}"
dir="${1:-/tmp/quillmere-bench-markdown}"

rm -rf "$dir"
mkdir -p "$dir/site" "$dir/html"
# Each file's path under /usr/share/doc as one name: "/" written as "-".
(cd /usr/share/doc && find . -type f \( -name '*.md' -o -name '*.md.gz' -o -name '*.markdown' \) | sed 's|^\./||' |
  LC_ALL=C sort) |
  while IFS= read -r file; do
    name="${file%.gz}" && name="${name%.md}" && name="${name%.markdown}" && name="${name//\//-}"
    if [[ $file == *.gz ]]; then
      gzip -dc "/usr/share/doc/$file" >"$dir/site/$name.md"
    else
      cp "/usr/share/doc/$file" "$dir/site/$name.md"
    fi
  done
"$build/bench/render_markdown" "$dir/site" "$dir/html"

for i in $(seq 0 19); do echo "https://example.org/topic/$i.html"; done >"$dir/urls.txt"
# Words of letters only (no Markdown in them), the distinct ones in a fixed random order.
cat "$dir/site"/*.md | tr -cs '[:alpha:]' '\n' | awk 'length($0) > 2' | LC_ALL=C sort -u |
  shuf --random-source=<(yes quillmere) >"$dir/words.txt"
for n in 10 1000 10000; do head -n "$n" "$dir/words.txt" >"$dir/keywords-$n.txt"; done
echo "$(ls "$dir/site" | wc -l) Markdown files, $(du -sm "$dir/site" | cut -f1) MB, in $dir" >&2
