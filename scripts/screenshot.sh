#!/usr/bin/env bash
# Makes docs/window.png, the README's picture of the window: builds, then starts the
# window on a virtual X screen (Xvfb) with a small window manager (openbox) for the title
# bar, and captures it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh $(grep -v '^#' scripts/packages.txt) openbox
scripts/build.sh >/dev/null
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
  build/tests/ui/window_screenshot examples docs/window.png
  status=$?
  kill "$wm"
  exit "$status"
'
