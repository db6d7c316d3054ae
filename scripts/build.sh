#!/usr/bin/env bash
# Configures and builds the project into build/ (shared by run.sh, test.sh and the
# benchmark). Where ccache is installed it caches the compiler's work, which a second
# clone or worktree then reuses; without it the build is the same, only slower.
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
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# The benchmark's tools are named every time: build/ is shared, and a build for the tests
# alone must not leave it without them for the next bench/run.sh.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMERE_BENCH="$bench" "${launcher[@]}" >/dev/null
cmake --build build --parallel "$(nproc)"
