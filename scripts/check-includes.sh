#!/usr/bin/env bash
# Fails when a project include crosses a folder in the wrong direction. The engine's
# folders are layers: base/ at the bottom (with the error type every layer throws), then keywords/, then run/, then the two modes
# classic/ and clean/ (which never include each other), then markdown/ (a page format of the
# clean mode, behind its PageFormat seam), then sites/ (the names of a
# site's pages, read with the clean mode's tokenizer), then the public headers at the
# top of engine/ with the two public folders beside them, review/ (review before
# writing) and plan/ (split runs). The inner folders take of review/ only the
# suggestions a run hands over, and nothing of plan/. The window, the command line and
# the source file list see only the top of engine/, review/, plan/ and base/. The
# straightforward engines of the tests share nothing with the fast classic engine they
# judge.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
fail() {
  echo "$1: includes \"$2\": $3" >&2
  status=1
}

# The project headers a file includes, one a line.
includes() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"; }

# A public header of the engine: engine/Name.h, directly in engine/, or a header of
# the public folders review/ and plan/.
public() { [[ $1 =~ ^engine/([^/]+|review/[^/]+|plan/[^/]+)\.h$ ]]; }

# What a run hands over of its suggestions, which the modes fill: the one part of
# review/ the inner folders may include.
suggestionData() { [[ $1 == engine/review/Suggestion.h || $1 == engine/review/SuggestedRows.h ]]; }

check() {  # file, include
  local file=$1 inc=$2
  case $file in
    engine/*|sources/*)
      case $inc in cli/*|ui/*|tests/*|bench/*|fuzz/*) fail "$file" "$inc" "the engine and the file list know nothing of their callers or tests";; esac ;;
  esac
  case $file in
    engine/keywords/*|engine/run/*|engine/classic/*|engine/clean/*|engine/markdown/*|engine/sites/*)
      [[ $inc == engine/review/* ]] && ! suggestionData "$inc" &&
        fail "$file" "$inc" "review/ stands above the modes; they take only its suggestion rows"
      [[ $inc == engine/plan/* ]] && fail "$file" "$inc" "plan/ stands above the modes" ;;
  esac
  case $file in
    engine/base/*)
      [[ $inc == engine/* && $inc != engine/base/* && $inc != engine/EInOutError.h ]] &&
        fail "$file" "$inc" "base/ stands on nothing of the engine but its error type" ;;
    engine/keywords/*)
      [[ $inc =~ ^engine/(run|classic|clean|markdown|sites)/ ]] && fail "$file" "$inc" "keywords/ knows nothing of runs or modes" ;;
    engine/run/ModeConverter.cpp)  # the factory: the one place that knows every mode
      [[ $inc == engine/sites/* ]] && fail "$file" "$inc" "sites/ stands above the modes" ;;
    engine/run/*)
      [[ $inc =~ ^engine/(classic|clean|markdown|sites)/ ]] && fail "$file" "$inc" "run/ serves the modes without knowing them" ;;
    engine/classic/*)
      [[ $inc == engine/clean/* ]] && fail "$file" "$inc" "classic/ and clean/ never include each other"
      [[ $inc == engine/sites/* ]] && fail "$file" "$inc" "sites/ stands above the modes" ;;
    engine/clean/*)
      [[ $inc == engine/classic/* ]] && fail "$file" "$inc" "classic/ and clean/ never include each other"
      [[ $inc == engine/sites/* ]] && fail "$file" "$inc" "sites/ stands above the modes: the linker takes its SiteMap"
      [[ $inc == engine/markdown/* ]] && fail "$file" "$inc" "markdown/ stands above clean/: the converters take its format" ;;
    engine/markdown/*)
      [[ $inc =~ ^engine/(classic|sites)/ ]] && fail "$file" "$inc" "markdown/ stands on clean/ alone" ;;
    engine/sites/*)
      [[ $inc == engine/classic/* ]] && fail "$file" "$inc" "sites/ reads pages with the clean mode's tokenizer only" ;;
    engine/review/*.h|engine/plan/*.h)
      public "$inc" || [[ $inc != engine/* ]] || fail "$file" "$inc" "a public header shows no inner unit" ;;
    engine/*.h)
      [[ $inc == engine/*/* ]] && fail "$file" "$inc" "a public header shows no inner unit: it declares what it needs of review/ and plan/" ;;
    cli/*|ui/*|sources/*)
      if [[ $inc == engine/* ]] && ! public "$inc" && [[ $inc != engine/base/* ]]; then
        fail "$file" "$inc" "callers use the top of engine/, review/, plan/ and base/ only"
      fi ;;
    tests/support/ReferenceEngine.*|tests/support/LiteralLinker.h)
      [[ $inc == engine/classic/* ]] && fail "$file" "$inc" "the straightforward engine shares nothing with the fast one" ;;
  esac
  return 0
}

while IFS= read -r file; do
  while IFS= read -r inc; do
    check "$file" "$inc"
  done < <(includes "$file")
done < <(git ls-files -co --exclude-standard -- engine sources cli ui tests/support | grep -E '\.(h|cpp)$')

[ $status -eq 0 ] && echo "Includes: every folder includes only what lies below it."
exit $status
