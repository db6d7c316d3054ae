#!/usr/bin/env bash
# The copies of the usage keep step with the program: the README's usage block is
# exactly what "quillmere-cli --help" prints, and each row of its exit-status table
# stands, in the same words, in the README's table of exit codes and in the manual page.
#   check-usage-copies.sh QUILLMERE_CLI README MANUAL_PAGE_SOURCE
set -euo pipefail
cli=$1
readme=$2
page=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" --help >"$work/help"

status=0
# The fenced block that follows the line saying what --help prints.
awk '/`quillmere-cli --help` prints:/ { want = 1; next }
     want && /^```/ { if (inside) exit; inside = 1; next }
     inside { print }' "$readme" >"$work/readme"
if ! diff -u "$work/help" "$work/readme" >"$work/diff"; then
  echo "The README's usage block differs from '$cli --help' (- program, + README):"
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
  if ! grep -qxF "| $code | $words |" "$readme"; then
    echo "The README's table of exit codes lacks the row '| $code | $words |'"
    status=1
  fi
  if ! grep -qxF "$code"$'\t'"$words" <<<"$manual"; then
    echo "The manual page's EXIT STATUS lacks '.B $code' followed by '$words'"
    status=1
  fi
done <<<"$rows"
exit "$status"
