# Bash completion for quillmere-cli: its options, files after -k/--keywords,
# -u/--urls, --report, --plan, --write-plan, --suggest, --apply and --stop-words, the words
# of --mode, --plurals and --ambiguous, and folders for SOURCE_DIR and DEST_DIR.
# The options and which of them take a value are read from the program's own --help,
# so an option added to the program completes without a change here.

# Options of "$1 --help", one a line, followed by "value" where the option takes one.
# A usage line starts with its options, ends them at two blanks, and names the value of
# one that takes a value last: an upper-case name (FILE, N, K/N) or a list of words (a|b).
_quillmere_cli_options() {
  "$1" --help 2>/dev/null | awk '
    /^[ \t]*-/ {
      column = $0
      sub(/^[ \t]+/, "", column)
      if (match(column, /  /)) column = substr(column, 1, RSTART - 1)
      n = split(column, words, /[ ,]+/)
      takes = words[n] ~ /^[A-Z][A-Z_\/]*$/ || words[n] ~ /^[a-z]+(\|[a-z]+)+$/
      for (i = 1; i <= n; i++)
        if (words[i] ~ /^--?[A-Za-z][-A-Za-z0-9]*$/) print words[i] (takes ? " value" : "")
    }'
}

_quillmere_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # Bash splits "--keywords=FILE" at "=" into three words.
  if [[ $cur == "=" ]]; then
    cur=
  elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi

  local program=${COMP_WORDS[0]}
  [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
  local listing all=() taking=" "
  listing=$(_quillmere_cli_options "$program")
  local name kind
  while read -r name kind; do
    [[ -n $name ]] || continue
    all+=("$name")
    [[ $kind == value ]] && taking+="$name "
  done <<<"$listing"

  COMPREPLY=()
  case $prev in
    -k | --keywords | -u | --urls | --report | --plan | --write-plan | --suggest | --apply | --stop-words)
      compopt -o filenames 2>/dev/null || true
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
      ;;
    --mode)
      mapfile -t COMPREPLY < <(compgen -W "classic clean" -- "$cur")
      return 0
      ;;
    --plurals)
      mapfile -t COMPREPLY < <(compgen -W "en" -- "$cur")
      return 0
      ;;
    --ambiguous)
      mapfile -t COMPREPLY < <(compgen -W "skip first" -- "$cur")
      return 0
      ;;
  esac
  # Any other value (a filter, a number, a size) has nothing to complete.
  [[ $prev == -* && $taking == *" $prev "* ]] && return 0

  # SOURCE_DIR and DEST_DIR: the words so far that are neither options nor their values.
  local i=1 positional=0 options_end=0 word
  while ((i < COMP_CWORD)); do
    word=${COMP_WORDS[i]}
    if ((options_end)) || [[ $word != -* ]]; then
      positional=$((positional + 1))
    elif [[ $word == "--" ]]; then
      options_end=1
    elif [[ $taking == *" $word "* ]]; then
      # The value follows, or "=" and then the value.
      if [[ ${COMP_WORDS[i + 1]:-} == "=" ]]; then i=$((i + 2)); else i=$((i + 1)); fi
    fi
    i=$((i + 1))
  done

  if [[ $cur == -* ]] && ((!options_end)); then
    mapfile -t COMPREPLY < <(compgen -W "${all[*]}" -- "$cur")
  elif ((positional < 2)); then
    compopt -o filenames 2>/dev/null || true
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
  fi
  return 0
}

complete -F _quillmere_cli quillmere-cli
