#!/usr/bin/env bash
# The manual page keeps step with the program: every option that "quillmere-cli --help"
# shows (both halves of a --x / --no-x pair) heads a .TP block of the page, and every
# option a .TP block names is one the program has.
#   check-manual-page.sh QUILLMERE_CLI MANUAL_PAGE_SOURCE
set -euo pipefail
export LC_ALL=C  # one order for sort and comm
cli=$1
page=$2

# Option names in text: a dash or two, a letter, then letters, digits and dashes, not
# glued to a word before it (so "case-sensitive" and "0..9" are no options).
option_names() {
  grep -oE '(^|[^-[:alnum:].])--?[[:alpha:]][-[:alnum:]]*' | sed 's/^[^-]*//' | sort -u
}

in_help=$("$cli" --help | option_names)
case " $(echo $in_help) " in
  *" --help "*) ;;
  *) echo "could not read the options from '$cli --help'"; exit 1 ;;
esac

# The heading of each .TP block is the line after it; roff writes a dash as "\-".
in_page=$(awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' "$page" | sed 's/\\-/-/g' | option_names)

status=0
missing=$(comm -23 <(echo "$in_help") <(echo "$in_page"))
if [ -n "$missing" ]; then
  echo "Options in '$cli --help' without a .TP block in $page:"
  echo "$missing" | sed 's/^/  /'
  status=1
fi
unknown=$(comm -13 <(echo "$in_help") <(echo "$in_page"))
if [ -n "$unknown" ]; then
  echo "Options with a .TP block in $page that '$cli --help' does not show:"
  echo "$unknown" | sed 's/^/  /'
  status=1
fi
exit "$status"
