#!/usr/bin/env bash
# The bash completion of quillmere-cli, called the way bash calls it: every option of
# --help completes, the list options take files, --mode its words, the two folders
# folders, and values that are numbers or filters nothing.
#   check-completion.sh QUILLMERE_CLI COMPLETION_FILE
set -uo pipefail
cli=$1
source "$2"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir site sub
touch keywords.txt site/index.htm

failures=0
program=$cli
# complete WORD... : what the completion offers for the last word, sorted, on one line.
complete_words() {
  COMP_WORDS=("$program" "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _quillmere_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ' -
}
expect() {
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  if [ "$got" != "$want" ]; then
    echo "quillmere-cli $* <Tab>: offered '$got', expected '$want'"
    failures=$((failures + 1))
  fi
}

#      offered                      words typed (the last one is being completed)
expect "--keywords"                 --ke
expect "--no-hide-status --no-html" --no-h
expect "keywords.txt site sub"      -k ""
expect "keywords.txt"               --urls k
expect "keywords.txt"               --keywords = k
expect "site/index.htm"             -u site/
expect "classic clean"              --mode ""
expect "classic"                    --mode cla
expect "en"                         --plurals ""
expect "site sub"                   --plurals en ""
expect "first skip"                 --ambiguous ""
expect "keywords.txt"               --stop-words k
expect ""                           --max-links-to-page ""
expect "site sub"                   ""
expect "site sub"                   -k keywords.txt s
expect "site sub"                   --seed 7 site ""
expect "site sub"                   --create-destination ""
expect "site sub"                   --keywords = keywords.txt --no-html site ""
expect ""                           site sub ""
expect ""                           --seed ""
expect ""                           -f ""
expect "--seed"                     site sub --se
expect "keywords.txt site sub"      --plan ""
expect "site sub"                   --shard 1/2 --plan keywords.txt site ""

# Which options take a value, read from a usage of the same layout: the value's name
# ends the option column; a description that starts with a capital is no value.
program=$work/usage-fixture
cat >"$program" <<'USAGE'
#!/bin/sh
cat <<'TEXT'
Usage: quillmere-cli [OPTIONS] SOURCE_DIR DEST_DIR
      --ignore-case     ASCII letters match either case
      --max-per-url N   links per URL and file
      --level low|high  how much
TEXT
USAGE
chmod +x "$program"
expect "site sub"                   --ignore-case ""
expect ""                           --max-per-url ""
expect "site sub"                   --max-per-url 3 --level high site ""
program=$cli

# Every option the usage shows completes.
options=$("$cli" --help | grep -oE '(^|[^-[:alnum:].])--?[[:alpha:]][-[:alnum:]]*' | sed 's/^[^-]*//' | sort -u)
[ -n "$options" ] || { echo "no options found in '$cli --help'"; exit 1; }
for option in $options; do
  case " $(complete_words "$option") " in
    *" $option "*) ;;
    *) echo "quillmere-cli $option <Tab>: '$option' is not offered"; failures=$((failures + 1)) ;;
  esac
done

[ "$failures" -eq 0 ]
