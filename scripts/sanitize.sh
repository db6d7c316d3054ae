#!/usr/bin/env bash
# Builds the engine, source-list, driver and fault tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checks on) into build-sanitize/ and runs them. The
# window's tests are left out: Qt WebEngine's own processes do not run under them.
#
#   scripts/sanitize.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh $(grep -v '^#' scripts/packages.txt)
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" >/dev/null
targets=(engine_tests sources_tests cli_tests cli_unit_tests fault_tests)
cmake --build build-sanitize --target "${targets[@]}" quillmere-cli
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)" -E '^ui\.'
