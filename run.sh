#!/usr/bin/env bash
# Installs what is missing, builds, and opens the Quillmere window. Where there is no
# display it says so and converts the bundled example site with the command-line driver
# instead.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh $(grep -v '^#' scripts/packages.txt)
scripts/build.sh >/dev/null

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the command-line driver on examples/site/ instead of the window."
  out="$PWD/example-output"
  mkdir -p "$out"
  build/cli/quillmere-cli --keywords examples/keywords.txt --urls examples/urls.txt \
    examples/site "$out"
  echo "Converted examples/site/ into $out/"
  exit 0
fi

# The banner strip is a Chromium-based browser (Qt WebEngine), which refuses to start as
# root while its sandbox is on; only then is the sandbox switched off.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec build/ui/quillmere
