// Makes the picture of the window for the README: the window ready for a run, with the
// example keyword and URL lists typed in and the example site chosen as the source,
// captured with its title bar from the X screen. Run under an X server with a window manager (scripts/screenshot.sh).
//
//   window_screenshot EXAMPLES_DIR OUTPUT.png

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdio>

#include "ShellNamespaceModel.h"
#include "TApplication.h"
#include "TShellTreeView.h"
#include "TWebBrowser.h"
#include "UiTestSupport.h"
#include "Unit1.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_screenshot EXAMPLES_DIR OUTPUT.png\n");
    return 2;
  }
  const QString examples = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  const QString output = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[2]));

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
  // The build's web host is a placeholder; a refusing one brings the local banner at once.
  Form1 = new TForm1(nullptr, uitest::RefusingHost());
  Form1->Memo1->setPlainText(QString::fromUtf8(uitest::ReadFile(examples + QStringLiteral("/keywords.txt"))));
  Form1->Memo2->setPlainText(QString::fromUtf8(uitest::ReadFile(examples + QStringLiteral("/urls.txt"))));
  TShellTreeView* source = Form1->ShellTreeView1;
  TShellTreeView* destination = Form1->ShellTreeView2;
  source->setCurrentIndex(uitest::Child(source, source->Namespace()->RootIndex(), QStringLiteral("garden-site")));
  destination->setCurrentIndex(uitest::Child(destination, destination->Namespace()->RootIndex(), QStringLiteral("linked")));
  Form1->show();
  if (!QTest::qWaitForWindowExposed(Form1) ||
      !QTest::qWaitFor([] { return Form1->WB->ShowsLocalBanner(); }, 20000)) {
    std::fprintf(stderr, "the window or its banner did not appear\n");
    return 1;
  }
  // Time for the banner to paint and the window manager to draw the frame.
  QTest::qWait(1500);

  const QRect frame = Form1->frameGeometry();
  const QPixmap shot = Form1->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  if (shot.isNull() || !shot.save(output, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
    return 1;
  }
  std::printf("%s: %dx%d\n", qPrintable(output), shot.width(), shot.height());
  delete Form1;
  return 0;
}
