#!/usr/bin/env bash
# Builds the Debian package build-package/quillmere_VERSION_ARCH.deb with CPack, in a
# build folder of its own, with Debian's hardening flags, building only what the package
# holds. Prints the package's path as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
# file: CPack finds the programs with it.
scripts/ensure-packages.sh $(grep -v '^#' scripts/packages.txt) file

# The flags Debian builds its own packages with, and ccache, as for build/: with ccache
# this build reuses the objects of the tests' build.
. scripts/build-settings.sh

# The changelog's date: the last commit's, so that it says when the sources changed.
if epoch=$(git log -1 --format=%ct 2>/dev/null); then
  export SOURCE_DATE_EPOCH=$epoch
fi

# The install step must not wait for everything (the benchmark tools are no part of
# the package), so the targets the package holds are built by name.
cmake -S . -B build-package -G Ninja "${build_settings[@]}" -DBUILD_TESTING=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build build-package --parallel "$(nproc)" \
  --target quillmere quillmere-cli quillmere-manual quillmere-cli-manual quillmere-doc
(cd build-package && cpack -G DEB >/dev/null)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/CMakeCache.txt)
echo "build-package/quillmere_${version}_$(dpkg --print-architecture).deb"
