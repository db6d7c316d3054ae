#pragma once
// Whether the banner's web view can start in this process. Chromium, under it, refuses to
// run as root with its sandbox on and ends the whole process; the window says why first.

#include <QByteArray>
#include <QString>

// Empty when the web view can start; otherwise the message that says why it cannot and
// what to do. `root`: the process runs as root; `sandboxVariableSet`: whether
// QTWEBENGINE_DISABLE_SANDBOX is set; `chromiumFlags`: QTWEBENGINE_CHROMIUM_FLAGS.
QString WebViewSandboxProblem(bool root, bool sandboxVariableSet, const QByteArray& chromiumFlags);

// The same for this process and its environment.
QString WebViewSandboxProblem();
