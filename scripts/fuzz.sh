#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each on the committed seed corpus. New inputs go to a
# temporary folder, so the corpus in the repository stays as it is.
#
#   scripts/fuzz.sh [SECONDS]     each target for SECONDS (default 30); a long run: 600
#   scripts/fuzz.sh --runs N      each target for N inputs from a fixed seed, the same
#                                 inputs every time (what ./test.sh does)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--runs" ]; then
  limit=(-runs="${2:?--runs needs a number}" -seed=1)
  what="${2} inputs"
else
  limit=(-max_total_time="${1:-30}")
  what="${1:-30} s"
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
status=0
for target in engine mask clean tokenizer markdown; do
  mkdir -p "$work/$target"
  echo "Fuzzing the $target target: $what"
  # A failing input is kept in fuzz-failures/ for the next run to reproduce.
  mkdir -p fuzz-failures
  set +e
  build-fuzz/fuzz/${target}_fuzzer "${limit[@]}" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="fuzz-failures/$target-" "$work/$target" "fuzz/corpus/$target" >"$work/$target.log" 2>&1
  result=$?
  set -e
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)|Done [0-9]+ runs" "$work/$target.log" || true
  if [ "$result" -ne 0 ]; then
    echo "The $target fuzzer failed (exit $result); its input is in fuzz-failures/:" >&2
    # The line before libFuzzer's ERROR is what the target printed on failing.
    grep -B 1 -E "ERROR|differ|predicts|what\(\)|SUMMARY" "$work/$target.log" | head -n 8 >&2
    status=1
  fi
done
exit "$status"
