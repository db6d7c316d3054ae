#!/usr/bin/env bash
# Writes a corpus of real third-party pages for bench/run.sh: Python's HTML documentation
# (Debian package python3.11-doc) in one folder, and the same pages in their own tree
# (tree/, for bench/sites.sh), 20 URLs, and keyword lists of 10, 1,000, 10,000 and
# 100,000 words of the pages' visible text, none of which occurs in the link markup (so
# the output grows by the links alone, not by links inside links).
#
#   bench/real_corpus.sh [DIR]     (default /tmp/quillmere-bench-real), then
#   bench/run.sh DIR
#
# The lists are a seeded random sample of the distinct words (then of two-word phrases,
# once the words run out), each list the start of the next: mostly rare words, as in a
# site owner's list of terms. BUILD_DIR names a build to use instead of building build/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh python3.11-doc $(grep -v '^#' scripts/packages.txt)
if [ -z "${BUILD_DIR:-}" ]; then
  scripts/build.sh >/dev/null
fi
build="${BUILD_DIR:-$PWD/build}"
dir="${1:-/tmp/quillmere-bench-real}"
docs=/usr/share/doc/python3.11/html

rm -rf "$dir"
mkdir -p "$dir/site" "$dir/tree"
# The pages' paths as the names of one folder: "/" written as "-", and "." before
# ".html" as "_" (the default filter takes "a.b.html" for a name of extension "b.html").
(cd "$docs" && find . -type f -name '*.html' | sed 's|^\./||' | LC_ALL=C sort) |
  while IFS= read -r page; do
    name="${page%.html}" && name="${name//\//-}"
    cp "$docs/$page" "$dir/site/${name//./_}.html"
  done
# The same pages where they stand, so that they name each other by their own addresses
# (a run of the tree keeps their names, --no-html: "os.path.html" would become "os.html").
(cd "$docs" && find . -type f -name '*.html' -print0 | xargs -0 cp --parents -t "$dir/tree")

for i in $(seq 0 19); do echo "https://example.org/topic/$i.html"; done >"$dir/urls.txt"

# Keeps the words (after their count) that occur in none of the link markups, with the
# command line's default attributes (the status-bar one and target=_blank) and without.
not_in_markup() {
  awk -v urls="$dir/urls.txt" -v attributes="onMouseOver=\"window.status=''; return true;\" target=_blank" '
    BEGIN {
      while ((getline url < urls) > 0) {
        markup[++n] = "<a " attributes " href=" url ">"
        markup[++n] = "<a  href=" url ">"
      }
      markup[++n] = "</a>"
    }
    { word = substr($0, index($0, " ") + 1)
      for (i = 1; i <= n; i++) if (index(markup[i], word)) next
      print word }'
}
"$build/bench/visible_words" "$dir/site" | not_in_markup >"$dir/words.txt"
"$build/bench/visible_words" --phrases "$dir/site" | not_in_markup | awk 'NR <= 100000' >"$dir/phrases.txt"
# A fixed random source: the same lists on every machine.
{
  shuf --random-source=<(yes quillmere) "$dir/words.txt"
  shuf --random-source=<(yes quillmere) "$dir/phrases.txt"
} | awk 'NR <= 100000' >"$dir/keywords-100000.txt"
for n in 10 1000 10000; do head -n "$n" "$dir/keywords-100000.txt" >"$dir/keywords-$n.txt"; done
rm "$dir/words.txt" "$dir/phrases.txt"
echo "$(find "$dir/site" -type f | wc -l) pages, $(du -sm "$dir/site" | cut -f1) MB, in $dir/site (and as a tree in $dir/tree);" \
  "keyword lists $dir/keywords-{10,1000,10000,100000}.txt" >&2
