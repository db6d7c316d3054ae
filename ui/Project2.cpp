// Quillmere's entry point: the application object, the main window, the event loop.

#include <QDir>
#include <QFileInfo>

#include "MessageBoxes.h"
#include "TApplication.h"
#include "Unit1.h"
#include "WebViewSandbox.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  application.SetTitle(QStringLiteral("Quillmere"));
  // Lets desktops match the running window with the installed menu entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("quillmere"));

  // Started from a folder that has been removed since, the process has no current folder,
  // and the source list starts from the current folder: start it from home instead.
  if (!QFileInfo(QDir::currentPath()).isDir()) QDir::setCurrent(QDir::homePath());

  // The web view would end the process the moment the window makes it, with no more than a
  // line on a terminal nobody may be watching.
  if (const QString problem = WebViewSandboxProblem(); !problem.isEmpty()) {
    ShowErrorBox(problem.toStdString());
    return 1;
  }

  Form1 = new TForm1();
  Form1->show();
  // Closing the window, the last one, ends the loop.
  const int exitCode = application.exec();
  delete Form1;
  Form1 = nullptr;
  return exitCode;
}
