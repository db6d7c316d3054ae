// Quillmere's entry point: the application object, the main window, the event loop.

#include "TApplication.h"
#include "Unit1.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  application.SetTitle(QStringLiteral("Quillmere"));
  // Lets desktops match the running window with the installed menu entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("quillmere"));

  Form1 = new TForm1();
  Form1->show();
  // Closing the window, the last one, ends the loop.
  const int exitCode = application.exec();
  delete Form1;
  Form1 = nullptr;
  return exitCode;
}
