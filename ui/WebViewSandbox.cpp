#include "WebViewSandbox.h"

#include <unistd.h>

#include <QtGlobal>

QString WebViewSandboxProblem(bool root, bool sandboxVariableSet, const QByteArray& chromiumFlags) {
  // Qt WebEngine turns the sandbox off when the variable is set at all, whatever its value.
  if (!root || sandboxVariableSet || chromiumFlags.contains("--no-sandbox")) return {};
  return QStringLiteral(
      "Quillmere cannot start as root: its banner strip is a web view (Chromium), which refuses to run as root "
      "with its sandbox on.\n\nStart Quillmere as an ordinary user, or, as root, with the variable "
      "QTWEBENGINE_DISABLE_SANDBOX=1 set:\n\n    QTWEBENGINE_DISABLE_SANDBOX=1 quillmere");
}

QString WebViewSandboxProblem() {
  return WebViewSandboxProblem(::geteuid() == 0, qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
                               qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
}
