#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh $(grep -v '^#' scripts/packages.txt)
scripts/check-includes.sh  # no folder of the engine includes one above it (CONTRIBUTING.md)
scripts/build.sh --tests  # the programs and the tests; the benchmark's tools are no test's
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
# The engine against the straightforward one, the mask matcher and list reader against
# their plain rules, the clean mode's and the Markdown path's promises, and the HTML
# tokenizer against Gumbo, on the same fuzz-generated inputs every time (each target its
# own number: scripts/fuzz.sh).
scripts/fuzz.sh --runs
scripts/check-package.sh  # the Debian package: its files, the extracted program, lintian, the validators
