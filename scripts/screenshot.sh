#!/usr/bin/env bash
# Makes docs/window.png, docs/options.png, docs/progress.png and docs/review.png, the
# guide's pictures of the window, its "Link options" dialog, the progress dialog and the
# "Review links" dialog: builds, then starts the window on a virtual X screen (Xvfb) with
# a small window manager (openbox) for the title bars, and captures them.
#
#   scripts/screenshot.sh              # builds everything in build/ (scripts/build.sh)
#   scripts/screenshot.sh BUILD_DIR    # builds only the picture maker, in BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh $(grep -v '^#' scripts/packages.txt) openbox
build_dir=build
if [ $# -ge 1 ]; then
  build_dir=$1
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build_dir" --target window_screenshot >/dev/null
else
  scripts/build.sh >/dev/null
fi
mkdir -p docs

export QT_QPA_PLATFORM=xcb
export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
export QT_LOGGING_RULES=qt.webenginecontext.info=false
# Chromium, inside Qt WebEngine, refuses to run as root with its sandbox on.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  "$1"/tests/ui/window_screenshot examples docs/window.png docs/options.png
  status=$?
  kill "$wm"
  exit "$status"
' screenshot "$build_dir"

# docs/progress.png: the progress dialog of a run held in the middle of a page that is
# a pipe fed slowly, captured on its own.
[ $# -ge 1 ] && cmake --build "$build_dir" --target progress_screenshot >/dev/null
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  "$1"/tests/ui/progress_screenshot examples docs/progress.png
  status=$?
  kill "$wm"
  exit "$status"
' screenshot "$build_dir"

# docs/review.png: the review dialog of a clean run of the example lists, a row of the
# home page selected and its preview shown.
[ $# -ge 1 ] && cmake --build "$build_dir" --target review_screenshot >/dev/null
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  "$1"/tests/ui/review_screenshot examples docs/review.png
  status=$?
  kill "$wm"
  exit "$status"
' screenshot "$build_dir"
