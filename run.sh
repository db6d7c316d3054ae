#!/usr/bin/env bash
# Installs what is missing, builds, and runs Quillmere on the bundled example site.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh $(grep -v '^#' scripts/packages.txt)
scripts/build.sh >/dev/null

out="$PWD/example-output"
mkdir -p "$out"
build/cli/quillmere-cli --keywords examples/keywords.txt --urls examples/urls.txt \
  examples/site "$out"
echo "Converted examples/site/ into $out/"
