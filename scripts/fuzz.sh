#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each on the committed seed corpus. New inputs go to a
# temporary folder, so the corpus in the repository stays as it is.
#
#   scripts/fuzz.sh [SECONDS]     each target for SECONDS (default 30); a long run: 600
#   scripts/fuzz.sh --runs N      each target for N inputs from a fixed seed, the same
#                                 inputs every time
#   scripts/fuzz.sh --runs        each target for its own number of inputs from a fixed
#                                 seed (what ./test.sh does): see runs_of below
set -euo pipefail
cd "$(dirname "$0")/.."

# The inputs each target gets from ./test.sh. The clean and Markdown targets spend most
# of the time on each input (whole pages linked twice and unlinked, a review applied, a
# small site; cmark-gfm rendering), so they get fewer, still thousands, with the same
# seed every time; the long open-ended runs are "scripts/fuzz.sh 600".
runs_of() {
  case $1 in
    clean) echo 10000 ;;
    markdown) echo 20000 ;;
    *) echo 40000 ;;
  esac
}

runs=""     # a number of inputs for every target, "each" for runs_of's, or none: a time
seconds=30
if [ "${1:-}" = "--runs" ]; then
  runs=${2:-each}
  if [ "$runs" != each ] && ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
    echo "--runs takes a number of inputs, or nothing for each target's own" >&2
    exit 2
  fi
elif [ $# -gt 0 ]; then
  seconds=$1
fi
scripts/ensure-packages.sh clang libclang-rt-14-dev
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
  -DQUILLMERE_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" >/dev/null
cmake --build build-fuzz --target engine_fuzzer mask_fuzzer clean_fuzzer tokenizer_fuzzer markdown_fuzzer
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A failing input is kept in fuzz-failures/ for the next run to reproduce.
mkdir -p fuzz-failures

# One target: its limit, so many inputs from the fixed seed or a time; its log and exit
# status in $work.
fuzz() {
  local target=$1 limit
  if [ -z "$runs" ]; then
    limit=(-max_total_time="$seconds")
  else
    limit=(-runs="$(count_of "$target")" -seed=1)
  fi
  mkdir -p "$work/$target"
  set +e
  build-fuzz/fuzz/${target}_fuzzer "${limit[@]}" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="fuzz-failures/$target-" "$work/$target" "fuzz/corpus/$target" >"$work/$target.log" 2>&1
  echo $? >"$work/$target.status"
}
count_of() { if [ "$runs" = each ]; then runs_of "$1"; else echo "$runs"; fi; }

# A fuzzer runs on one core, so the targets run side by side, one a core, the longest
# first; each on its own inputs, so the results are those of one after the other.
targets=(clean markdown engine tokenizer mask)
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  fuzz "$target" &
done
wait

status=0
for target in "${targets[@]}"; do
  if [ -z "$runs" ]; then what="$seconds s"; else what="$(count_of "$target") inputs"; fi
  echo "Fuzzing the $target target: $what"
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)|Done [0-9]+ runs" "$work/$target.log" || true
  result=$(cat "$work/$target.status" 2>/dev/null || echo 1)
  if [ "$result" -ne 0 ]; then
    echo "The $target fuzzer failed (exit $result); its input is in fuzz-failures/:" >&2
    # The line before libFuzzer's ERROR is what the target printed on failing.
    grep -B 1 -E "ERROR|differ|predicts|what\(\)|SUMMARY" "$work/$target.log" | head -n 8 >&2
    status=1
  fi
done
exit "$status"
