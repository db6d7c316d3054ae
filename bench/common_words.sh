#!/usr/bin/env bash
# Prints the N most common words (runs of ASCII letters) of the pages in a folder, most
# common first, one a line: a keyword list like a real site's, holding the words of its
# markup ("span", "class", "href", ...), which multiply links (docs/guide/memory.md).
#
#   bench/common_words.sh [N] [FOLDER]     (default 10000 of /tmp/quillmere-bench/site)
set -euo pipefail
count="${1:-10000}"
folder="${2:-/tmp/quillmere-bench/site}"
# Ties are broken by the word, so that the list is the same on every machine.
find "$folder" -maxdepth 1 -type f -print0 | xargs -0 cat | tr -cs 'A-Za-z' '\n' | grep -v '^$' |
  LC_ALL=C sort | uniq -c | LC_ALL=C sort -k1,1nr -k2,2 | awk -v n="$count" 'NR <= n { print $2 }'
