# Sourced by build.sh and package.sh, from the project's folder: the CMake settings both
# builds share, in the array build_settings.
#
# Both compile with the flags Debian builds its own packages with (stack protector,
# _FORTIFY_SOURCE, read-only relocations, immediate binding), so the tests run the code
# the package ships. Where ccache is installed both go through it with paths taken from
# the project's folder, so the package's build finds every object the test build made
# (and a second clone or worktree those of the first).
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
build_settings=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS=$CXXFLAGS $CPPFLAGS"
  "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS" "-DCMAKE_SHARED_LINKER_FLAGS=$LDFLAGS")
if command -v ccache >/dev/null; then
  build_settings+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # The folder a build runs in is left out of the key: the file-prefix map above already
  # keeps it out of the objects' debugging information.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
