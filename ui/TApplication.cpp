#include "TApplication.h"

#include "LinkPreview.h"
#include "MessageBoxes.h"

namespace {

// Qt WebEngine shares OpenGL contexts with the widgets, and learns of the review's
// preview addresses; both only take effect before the application object exists.
int& PrepareAttributes(int& argc) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  RegisterLinkPreviewScheme();
  return argc;
}

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(PrepareAttributes(argc), argv) {}

void TApplication::SetTitle(const QString& title) {
  title_ = title;
  setApplicationName(title);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    HandleException(error);
    // The event counts as handled: nothing else should act on it after its handler failed.
    return true;
  }
}

void TApplication::Guarded(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& error) {
    HandleException(error);
  }
}

void TApplication::HandleException(const std::exception& error) {
  ShowErrorBox(error.what());
}

TApplication* Application() { return qobject_cast<TApplication*>(QCoreApplication::instance()); }
