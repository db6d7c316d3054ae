#!/usr/bin/env bash
# Configures and builds the project into build/ (shared by run.sh, test.sh and the
# benchmark), with the package's compiler flags and ccache where it is installed
# (build-settings.sh).
#
#   scripts/build.sh           everything: the programs, the tests, the benchmark's tools
#   scripts/build.sh --tests   the programs and the tests only (what ./test.sh runs)
set -euo pipefail
cd "$(dirname "$0")/.."
bench=ON
if [ "${1:-}" = "--tests" ]; then
  bench=OFF
elif [ $# -gt 0 ]; then
  echo "usage: scripts/build.sh [--tests]" >&2
  exit 2
fi
. scripts/build-settings.sh
# The benchmark's tools are named every time: build/ is shared, and a build for the tests
# alone must not leave it without them for the next bench/run.sh.
cmake -S . -B build -G Ninja "${build_settings[@]}" -DQUILLMERE_BENCH="$bench" >/dev/null
cmake --build build --parallel "$(nproc)"
