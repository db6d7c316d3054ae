#!/usr/bin/env bash
# Writes a corpus of pages in several scripts for bench/run.sh: Debian's translated
# manual pages (German, French, Polish, Greek, Russian, Ukrainian, Japanese, Simplified
# and Traditional Chinese) rendered to text and wrapped in HTML, one folder; the same
# pages in each language's legacy encoding (declared by <meta charset>) in site-legacy/;
# 20 URLs; and keyword lists of 10, 1,000 and 10,000 words of the pages' visible text
# that hold letters outside ASCII (words of the scripts written with spaces, pairs of
# characters of Chinese and Japanese): lists full of non-ASCII text, so that what
# --ignore-case costs is its folding, not the linking of more ASCII words.
#
#   bench/multilingual_corpus.sh [DIR]     (default /tmp/quillmere-bench-scripts), then
#   bench/run.sh DIR
#
# PAGES (default 150) is the most pages taken of each language, the first by name. The
# lists are a seeded random sample of the distinct words, each the start of the next.
# BUILD_DIR names a build to use instead of building build/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh man-db groff-base bsdextrautils manpages-de manpages-fr manpages-pl manpages-el \
  manpages-ru manpages-uk manpages-ja manpages-zh $(grep -v '^#' scripts/packages.txt)
if [ -z "${BUILD_DIR:-}" ]; then
  scripts/build.sh >/dev/null
fi
build="${BUILD_DIR:-$PWD/build}"
dir="${1:-/tmp/quillmere-bench-scripts}"
pages="${PAGES:-150}"

rm -rf "$dir"
mkdir -p "$dir/site" "$dir/site-legacy"
# Language, its legacy encoding as iconv names it, and as the page declares it.
while read -r lang iconv_name label; do
  [ -d "/usr/share/man/$lang" ] || continue
  find "/usr/share/man/$lang" -type f -name '*.gz' | LC_ALL=C sort | awk -v n="$pages" 'NR <= n' |
    while IFS= read -r source; do
      base="$(basename "$source" .gz)"
      name="$lang-${base//./_}.html"
      {
        printf '<!DOCTYPE html>\n<html lang="%s"><head><meta charset="utf-8"><title>%s</title></head>\n<body>\n<h1>%s</h1>\n' \
          "${lang%%_*}" "$base" "$base"
        # The rendered page, its blank-line paragraphs as <p>, with &, < and > escaped.
        MANWIDTH=200 man --no-hyphenation --no-justification -E UTF-8 -l -P cat "$source" 2>/dev/null | col -bx |
          sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g' |
          awk 'BEGIN { open = 0 }
               /^[[:space:]]*$/ { if (open) { print "</p>"; open = 0 } next }
               { if (!open) { printf "<p>"; open = 1 } print }
               END { if (open) print "</p>" }'
        printf '</body></html>\n'
      } >"$dir/site/$name"
      # The same page in the legacy encoding (characters it lacks left out).
      sed "s/<meta charset=\"utf-8\">/<meta charset=\"$label\">/" "$dir/site/$name" |
        iconv -c -f UTF-8 -t "$iconv_name" >"$dir/site-legacy/$name" || true
    done
done <<'EOF'
de WINDOWS-1252 windows-1252
fr WINDOWS-1252 windows-1252
pl ISO-8859-2 iso-8859-2
el ISO-8859-7 iso-8859-7
ru KOI8-R koi8-r
uk KOI8-U koi8-u
ja CP932 shift_jis
zh_CN GB18030 gb18030
zh_TW BIG5 big5
EOF

for i in $(seq 0 19); do echo "https://example.org/topic/$i.html"; done >"$dir/urls.txt"

# Keeps the words (after their count) that occur in none of the link markups.
not_in_markup() {
  awk -v urls="$dir/urls.txt" -v attributes="onMouseOver=\"window.status=''; return true;\" target=_blank" '
    BEGIN {
      while ((getline url < urls) > 0) {
        markup[++n] = "<a " attributes " href=" url ">"
        markup[++n] = "<a href=\"" url "\" target=\"_blank\" rel=\"noopener\" data-quillmere>"
      }
      markup[++n] = "</a>"
    }
    { word = substr($0, index($0, " ") + 1)
      for (i = 1; i <= n; i++) if (index(markup[i], word)) next
      print word }'
}
"$build/bench/visible_words" --unicode "$dir/site" | LC_ALL=C awk '/[\200-\377]/' | not_in_markup >"$dir/words.txt"
# A fixed random source: the same lists on every machine.
shuf --random-source=<(yes quillmere) "$dir/words.txt" | awk 'NR <= 10000' >"$dir/keywords-10000.txt"
for n in 10 1000; do head -n "$n" "$dir/keywords-10000.txt" >"$dir/keywords-$n.txt"; done
rm "$dir/words.txt"
echo "$(find "$dir/site" -type f | wc -l) pages, $(du -sm "$dir/site" | cut -f1) MB, in $dir/site (legacy encodings:" \
  "$dir/site-legacy); keyword lists $dir/keywords-{10,1000,10000}.txt" >&2
