#!/usr/bin/env bash
# Configures and builds the project into build/ (shared by run.sh and test.sh). Where
# ccache is installed it caches the compiler's work, which a second clone or worktree
# then reuses; without it the build is the same, only slower.
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build --parallel "$(nproc)"
