#!/usr/bin/env bash
# The copies of the usage keep step with the program: the usage block of the guide's
# command-line chapter is exactly what "quillmere-cli --help" prints, and each row of its
# exit-status table stands, in the same words, in that chapter's table of exit codes and
# in the manual page.
#   check-usage-copies.sh QUILLMERE_CLI GUIDE_CHAPTER MANUAL_PAGE_SOURCE
set -euo pipefail
cli=$1
chapter=$2
page=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" --help >"$work/help"

status=0
# The fenced block that follows the line saying what --help prints.
awk '/`quillmere-cli --help` prints:/ { want = 1; next }
     want && /^```/ { if (inside) exit; inside = 1; next }
     inside { print }' "$chapter" >"$work/chapter"
if ! diff -u "$work/help" "$work/chapter" >"$work/diff"; then
  echo "The usage block of $chapter differs from '$cli --help' (- program, + guide):"
  cat "$work/diff"
  status=1
fi

# Rows of the exit-status table: "  CODE  WORDS".
rows=$(sed -n '/^Exit status:$/,$p' "$work/help" | sed -n 's/^ *\([0-9][0-9]*\)  \(.*\)$/\1\t\2/p')
[ -n "$rows" ] || { echo "no exit-status table in '$cli --help'"; exit 1; }
# The manual page's rows: ".TP", ".B CODE", then the words as the first line.
manual=$(awk 'tp && /^\.B [0-9]+$/ { code = $2; next } code != "" { print code "\t" $0; code = "" } { tp = /^\.TP/ }' "$page" |
  sed 's/\\-/-/g')
while IFS=$'\t' read -r code words; do
  if ! grep -qxF "| $code | $words |" "$chapter"; then
    echo "The table of exit codes in $chapter lacks the row '| $code | $words |'"
    status=1
  fi
  if ! grep -qxF "$code"$'\t'"$words" <<<"$manual"; then
    echo "The manual page's EXIT STATUS lacks '.B $code' followed by '$words'"
    status=1
  fi
done <<<"$rows"
exit "$status"
