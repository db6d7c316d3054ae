// Makes the guide's picture of the progress dialog: a run of the example lists over a
// site of yearly pages, held in the middle of one page that is a pipe this program feeds
// slowly, captured with the dialog's title bar from the X screen; then the run is
// cancelled. Run under an X server with a window manager (scripts/screenshot.sh).
//
//   progress_screenshot EXAMPLES_DIR OUTPUT.png

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "RunProgressDialog.h"
#include "ShellNamespaceModel.h"
#include "TApplication.h"
#include "TShellTreeView.h"
#include "TWebBrowser.h"
#include "UiTestSupport.h"
#include "Unit1.h"

namespace {

// A page of about `bytes` bytes made of the example home page's body.
QByteArray YearlyPage(const QByteArray& example, int year, std::size_t bytes) {
  const qsizetype start = example.indexOf("<body>");
  const qsizetype end = example.indexOf("</body>");
  const QByteArray body = start >= 0 && end > start ? example.mid(start + 6, end - start - 6) : example;
  QByteArray page = "<html><head><title>Garden almanac " + QByteArray::number(year) + "</title></head>\n<body>\n";
  while (static_cast<std::size_t>(page.size()) < bytes) page += body;
  return page + "</body></html>\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: progress_screenshot EXAMPLES_DIR OUTPUT.png\n");
    return 2;
  }
  const QString examples = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  const QString output = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[2]));

  // The site: eight yearly pages, the fifth a pipe; the offers page is a link to a copy
  // kept elsewhere, so the run takes the files one after the other.
  uitest::TestHome home;
  const QString site = home.Desktop() + QStringLiteral("/garden-almanac");
  QDir(home.Desktop()).mkpath(QStringLiteral("garden-almanac"));
  QDir(home.Desktop()).mkpath(QStringLiteral("linked"));
  QDir(home.Home()).mkpath(QStringLiteral("shop"));
  const QByteArray example = uitest::ReadFile(examples + QStringLiteral("/site/index.htm"));
  const QString held = site + QStringLiteral("/almanac-2023.htm");
  for (int year = 2019; year <= 2026; ++year) {
    uitest::WriteFile(site + QStringLiteral("/almanac-%1.htm").arg(year), YearlyPage(example, year, 400000));
  }
  QFile::copy(examples + QStringLiteral("/site/offers.htm"), home.Home() + QStringLiteral("/shop/offers.htm"));
  QFile::link(home.Home() + QStringLiteral("/shop/offers.htm"), site + QStringLiteral("/offers.htm"));

  TApplication application(argc, argv);
  application.SetTitle(QStringLiteral("Quillmere"));
  if (!uitest::ShowExampleWindow(examples, QStringLiteral("garden-almanac"))) return 1;

  // The list has taken the page; now it becomes a pipe that gets half a page, and the
  // rest only once the picture is taken.
  const QByteArray page = YearlyPage(example, 2023, 400000);
  QFile::remove(held);
  if (::mkfifo(QFile::encodeName(held).constData(), 0644) != 0) {
    std::fprintf(stderr, "cannot make the pipe %s\n", qPrintable(held));
    return 1;
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::atomic<bool> release{false};
  std::thread feeder([&] {
    const int fd = ::open(QFile::encodeName(held).constData(), O_WRONLY);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t half = ::write(fd, page.constData(), page.size() / 2);
    for (int i = 0; i < 6000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::close(fd);
  });

  int status = 1;
  bool taken = false;
  QTimer camera;
  camera.setInterval(100);
  QObject::connect(&camera, &QTimer::timeout, [&] {
    auto* dialog = Form1->findChild<RunProgressDialog*>();
    if (taken || !dialog || !dialog->isVisible() || dialog->FileLabel->text() != QStringLiteral("almanac-2023.htm")) {
      return;
    }
    taken = true;
    // Time for the window manager to draw the frame and the clock to pass a second.
    QTest::qWait(1500);
    const QRect frame = dialog->frameGeometry();
    const QPixmap shot = dialog->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (!shot.isNull() && shot.save(output, "PNG")) {
      std::printf("%s: %dx%d\n", qPrintable(output), shot.width(), shot.height());
      status = 0;
    } else {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
    }
    QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
    release = true;
  });
  camera.start();
  {
    // Yes to the question the example lists raise ("seeds" is part of a URL), and OK
    // to the end.
    uitest::ModalAnswerer answerer(QMessageBox::Yes);
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  }
  release = true;
  feeder.join();
  delete Form1;
  return status;
}
