// Makes the guide's pictures: the window ready for a run, with the example keyword and
// URL lists typed in and the example site chosen as the source, and, when a second
// picture is named, its "Link options" dialog open with Clean chosen. Both are captured
// with their title bars from the X screen. Run under an X server with a window manager
// (scripts/screenshot.sh).
//
//   window_screenshot EXAMPLES_DIR WINDOW.png [OPTIONS.png]

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdio>

#include "LinkOptionsDialog.h"
#include "ShellNamespaceModel.h"
#include "TApplication.h"
#include "TShellTreeView.h"
#include "TWebBrowser.h"
#include "UiTestSupport.h"
#include "Unit1.h"

namespace {

// `window` with its frame, as the screen shows it, saved as PNG.
bool Capture(QWidget* window, const QString& output) {
  const QRect frame = window->frameGeometry();
  const QPixmap shot = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  if (shot.isNull() || !shot.save(output, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
    return false;
  }
  std::printf("%s: %dx%d\n", qPrintable(output), shot.width(), shot.height());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: window_screenshot EXAMPLES_DIR WINDOW.png [OPTIONS.png]\n");
    return 2;
  }
  const QString examples = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  const QString output = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[2]));
  const QString optionsOutput =
      argc == 4 ? QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[3])) : QString();

  // A desktop like a user's: the example site and a folder for the results.
  uitest::TestHome home;
  QDir desktop(home.Desktop());
  desktop.mkpath(QStringLiteral("garden-site"));
  desktop.mkpath(QStringLiteral("linked"));
  for (const QString& name : QDir(examples + QStringLiteral("/site")).entryList(QDir::Files)) {
    QFile::copy(examples + QStringLiteral("/site/") + name,
                home.Desktop() + QStringLiteral("/garden-site/") + name);
  }

  TApplication application(argc, argv);
  application.SetTitle(QStringLiteral("Quillmere"));
  if (!uitest::ShowExampleWindow(examples, QStringLiteral("garden-site"))) return 1;
  // Time for the banner to paint and the window manager to draw the frame.
  QTest::qWait(1500);

  bool written = Capture(Form1, output);

  if (written && !optionsOutput.isEmpty()) {
    // Clean chosen, so that its settings show switched on, each at its default.
    bool optionsWritten = false;
    uitest::WithLinkOptions(Form1, [&](LinkOptionsDialog* dialog) {
      dialog->CleanMode->setChecked(true);
      QTest::qWait(1000);
      optionsWritten = Capture(dialog, optionsOutput);
      dialog->reject();
    });
    if (!optionsWritten) std::fprintf(stderr, "the link options dialog did not appear\n");
    written = optionsWritten;
  }
  delete Form1;
  return written ? 0 : 1;
}
