#!/usr/bin/env bash
# A run split into shards and run under GNU parallel writes the tree of a single run,
# byte for byte: classic and clean runs over a few dozen pages of many sizes, whose
# names hold blanks, a line break, bytes that are not UTF-8, quotes and a backslash, and
# an unlink run over the clean output.
#   check-shards.sh QUILLMERE_CLI
set -euo pipefail
cli=$1
if ! command -v parallel >/dev/null; then
  echo "GNU parallel is missing (Debian package parallel, listed in scripts/packages.txt)"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export XDG_CACHE_HOME=$work/cache

mkdir src
names=("index.htm" "a page.htm" $'two\nlines.htm' $'caf\xe9.htm' $'\xc3\xa9t\xc3\xa9.html' "back\\slash.txt"
       "quote'\"s.php" "-dash.htm" "%41.htm" "empty.htm")
for i in $(seq 1 30); do names+=("page$i.htm"); done
i=0
for name in "${names[@]}"; do
  i=$((i + 1))
  {
    printf '<html><head><title>garden %d</title></head>\n<body>\n' "$i"
    # Sizes from a line to about 100 KB, so that shards balance bytes, not files.
    for ((line = 0; line < (i * i * 7) % 1500; line++)); do
      printf '<p>The garden <a href="x.htm">seeds</a> and compost, raised beds %d.</p>\n' "$line"
    done
    printf '</body></html>\n'
  } >"src/$name"
done
: >src/empty.htm
printf 'garden\nseeds\ncompost\nraised beds\nbeds\n' >keywords.txt
printf 'http://one.example/\nhttp://two.example/\nhttp://three.example/\n' >urls.txt

# run NAME SOURCE ARGUMENT...: one run into NAME-one; a plan and five shards into NAME-shards.
run() {
  local name=$1 source=$2
  shift 2
  mkdir "$name-one" "$name-shards"
  "$cli" "$@" "$source" "$name-one" >/dev/null
  "$cli" "$@" --write-plan "$name.plan" "$source" "$name-shards" >/dev/null
  parallel --will-cite --halt now,fail=1 -q "$cli" "$@" --plan "$name.plan" --shard {}/5 "$source" "$name-shards" \
    ::: 1 2 3 4 5 >"$name.out"
  [ "$(grep -c 'Operation Accomplished!' "$name.out")" -eq 5 ] || { echo "$name: not every shard finished"; exit 1; }
  if ! diff -r "$name-one" "$name-shards"; then
    echo "$name: the shards' tree differs from the single run's"
    exit 1
  fi
  # One output per name (counted without reading names, which may hold line breaks).
  [ "$(find "$name-one" -mindepth 1 -printf x | wc -c)" -eq "${#names[@]}" ] || { echo "$name: files are missing"; exit 1; }
}

run classic src --seed 42 -k keywords.txt -u urls.txt
run clean src --seed 42 --batch shards42 --mode clean --max-per-keyword 2 -k keywords.txt -u urls.txt
run unlink clean-one --unlink
echo "classic, clean and unlink: the shards wrote the single runs' trees"
