// The window's run path, driven as a user drives it: the question before a run that
// looks wrong, the progress dialog of a long run (and the window painting meanwhile),
// cancelling it, the details after a run, errors that say where, and the help that
// works without a browser.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

#include "HelpWindow.h"
#include "LinkOptionsDialog.h"
#include "RunProgressDialog.h"
#include "ShellNamespaceModel.h"
#include "TShellTreeView.h"
#include "UiTestSupport.h"
#include "Unit1.h"

using uitest::Child;
using uitest::ClickStart;
using uitest::Desktop;
using uitest::FolderEntries;
using uitest::HomeFolder;
using uitest::ModalAnswerer;
using uitest::OnDesktop;
using uitest::ReadFile;
using uitest::WriteFile;

namespace {

// Four files the initial filter takes, and two folders.
void FillDesktop() {
  WriteFile(OnDesktop("A.html"), "<html><body>\r\n<p>Quillmere A</p>\r\n</body></html>\r\n");
  WriteFile(OnDesktop("b.htm"), "<html><body>\r\n<p>Quillmere b, Quillmere</p>\r\n</body></html>\r\n");
  WriteFile(OnDesktop("c.txt"), "<body>\r\n<p>nothing to link</p>\r\n</body>\r\n");
  // Not a server page: "Convert files to HTML" would be warned about renaming one.
  WriteFile(OnDesktop("d.txt"), "<body>\r\n<p>Quillmere d</p>\r\n</body>\r\n");
  QDir(Desktop()).mkdir(QStringLiteral("site"));
  QDir(Desktop()).mkdir(QStringLiteral("out"));
}

void Select(TShellTreeView* tree, const QString& folder) {
  tree->setCurrentIndex(Child(tree, tree->Namespace()->RootIndex(), folder));
}

// What the user sees and sets, to tell whether something changed the window.
QStringList Snapshot() {
  return {Form1->Memo1->toPlainText(), Form1->Memo2->toPlainText(), Form1->Edit1->text(),
          Form1->ShellTreeView1->Path(), Form1->ShellTreeView2->Path(), Form1->Label1->text(),
          Form1->Label7->text()};
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

}  // namespace

class RunWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void questionAnsweredBothWays();
  void noQuestionWhenNothingIsFound();
  void checksBeforeARun_data();
  void checksBeforeARun();
  void longRunShowsProgressAndCancels_data();
  void longRunShowsProgressAndCancels();
  void detailsAfterARun();
  void errorsSayWhere_data();
  void errorsSayWhere();
  void offlineHelp_data();
  void offlineHelp();
};

void RunWindowTest::init() {
  FillDesktop();
  uitest::OpenWindow([](const QString& webHost) {
    Form1 = new TForm1(nullptr, webHost);
    Form1->Memo1->setPlainText(QStringLiteral("Quillmere"));
    Form1->Memo2->setPlainText(QStringLiteral("http://example.com/q"));
    return Form1;
  });
}

void RunWindowTest::cleanup() { uitest::CloseWindow(Form1); }

void RunWindowTest::questionAnsweredBothWays() {
  // The window starts with the desktop as source and destination: a run replaces the
  // user's own page A.html. The keyword "href" would be linked inside every link.
  Form1->Memo1->setPlainText(QStringLiteral("Quillmere\nhref"));
  const QStringList window = Snapshot();
  const QByteArray page = ReadFile(OnDesktop("A.html"));

  const QList<uitest::SeenBox> refused = ClickStart(Form1, QMessageBox::No);
  QCOMPARE(refused.size(), 1);
  const uitest::SeenBox& question = refused[0];
  QCOMPARE(question.title, QStringLiteral("Quillmere"));
  QCOMPARE(question.icon, QMessageBox::Warning);
  QCOMPARE(question.buttons, 2);
  QVERIFY2(question.text.startsWith(QStringLiteral("Before this conversion:\n\n\u2022 The destination is the source "
                                                   "folder: 1 of the source files will be replaced")),
           qPrintable(question.text));
  QVERIFY2(question.text.contains(QStringLiteral("\u2022 The keyword \"href\" occurs in the link markup")),
           qPrintable(question.text));
  QVERIFY(question.text.endsWith(QStringLiteral("\n\nConvert anyway?")));
  QVERIFY2(question.informativeText.contains(QStringLiteral("clean linking mode")), qPrintable(question.informativeText));
  // No: back to the window as it was, nothing written.
  QCOMPARE(Snapshot(), window);
  QCOMPARE(ReadFile(OnDesktop("A.html")), page);
  QCOMPARE(FolderEntries(Desktop()), (QStringList{"A.html", "b.htm", "c.txt", "d.txt", "out", "site"}));

  // Enter answers No as well: it is the default.
  const QList<uitest::SeenBox> entered = ClickStart(Form1);
  QCOMPARE(entered.size(), 1);
  QCOMPARE(ReadFile(OnDesktop("A.html")), page);

  // Yes: the run goes ahead.
  const QList<uitest::SeenBox> accepted = ClickStart(Form1, QMessageBox::Yes);
  QCOMPARE(accepted.size(), 2);
  QCOMPARE(accepted[1].text, QStringLiteral("Operation Accomplished!"));
  QVERIFY(ReadFile(OnDesktop("A.html")).contains(">Quillmere</a>"));
}

void RunWindowTest::noQuestionWhenNothingIsFound() {
  Select(Form1->ShellTreeView2, QStringLiteral("out"));
  const QList<uitest::SeenBox> boxes = ClickStart(Form1);
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes[0].text, QStringLiteral("Operation Accomplished!"));
  QCOMPARE(FolderEntries(OnDesktop("out")), (QStringList{"A.html", "b.html", "c.html", "d.html"}));
}

void RunWindowTest::checksBeforeARun_data() {
  // What is wrong (made after the folders were chosen: source site/, destination out/),
  // how a question is answered, the boxes shown (icon, buttons, the start of the text) and
  // what out/ holds afterwards ("-": out/ does not exist).
  QTest::addColumn<QString>("problem");
  QTest::addColumn<QMessageBox::StandardButton>("answer");
  QTest::addColumn<QStringList>("boxes");  // "icon|buttons|text"
  QTest::addColumn<QStringList>("outputs");
  const QString site = OnDesktop("site"), out = OnDesktop("out");
  QTest::newRow("source missing") << "source missing" << QMessageBox::Yes
                                  << QStringList{"error|1|Source folder does not exist: " + site} << QStringList{};
  QTest::newRow("source not a folder") << "source a file" << QMessageBox::Yes
                                       << QStringList{"error|1|Source is not a folder: " + site} << QStringList{};
  QTest::newRow("destination missing, not created")
      << "destination missing" << QMessageBox::No
      << QStringList{"question|2|Destination folder does not exist: " + out + "\n\nCreate it?"} << QStringList{"-"};
  QTest::newRow("destination missing, created")
      << "destination missing" << QMessageBox::Yes
      << QStringList{"question|2|Destination folder does not exist: " + out + "\n\nCreate it?",
                     "none|1|Operation Accomplished!"}
      << QStringList{"a.html"};
  QTest::newRow("destination not writable")
      << "destination read-only" << QMessageBox::Yes
      << QStringList{"error|1|Destination folder is not writable: " + out} << QStringList{};
  QTest::newRow("no files: a message, no question")
      << "no files" << QMessageBox::Yes << QStringList{"none|1|No file in " + site + " matches the filter"}
      << QStringList{};
  QTest::newRow("no files and no destination: nothing made")
      << "no files, destination missing" << QMessageBox::Yes
      << QStringList{"none|1|No file in " + site + " matches the filter"} << QStringList{"-"};
  QTest::newRow("Markdown files keeping their names: no question for that alone")
      << "markdown" << QMessageBox::Yes << QStringList{"none|1|Operation Accomplished!"}
      << QStringList{"a.html", "notes.md"};
  QTest::newRow("the one question, refused")
      << "outputs exist" << QMessageBox::No
      << QStringList{"question|2|Before this conversion:\n\n\u2022 1 file in the destination already exists"}
      << QStringList{"a.html"};
}

void RunWindowTest::checksBeforeARun() {
  QFETCH(QString, problem);
  QFETCH(QMessageBox::StandardButton, answer);
  QFETCH(QStringList, boxes);
  QFETCH(QStringList, outputs);
  WriteFile(OnDesktop("site/a.htm"), "<body>\n<p>Quillmere</p>\n</body>\n");
  Select(Form1->ShellTreeView1, QStringLiteral("site"));
  Select(Form1->ShellTreeView2, QStringLiteral("out"));
  if (problem == QStringLiteral("source missing")) QVERIFY(QDir(OnDesktop("site")).removeRecursively());
  if (problem == QStringLiteral("source a file")) {
    QVERIFY(QDir(OnDesktop("site")).removeRecursively());
    WriteFile(OnDesktop("site"), "not a folder");
  }
  if (problem.contains(QStringLiteral("destination missing"))) QVERIFY(QDir(OnDesktop("out")).removeRecursively());
  if (problem == QStringLiteral("destination read-only")) {
    if (::geteuid() == 0) QSKIP("root writes into a folder without write permission");
    QVERIFY(QFile::setPermissions(OnDesktop("out"), QFile::ReadOwner | QFile::ExeOwner));
  }
  if (problem.startsWith(QStringLiteral("no files"))) Form1->Edit1->setText(QStringLiteral("*.none"));
  if (problem == QStringLiteral("outputs exist")) WriteFile(OnDesktop("out/a.html"), "older");
  if (problem == QStringLiteral("markdown")) {
    // A clean run over a page and a Markdown file, "Convert files to HTML" on.
    WriteFile(OnDesktop("site/notes.md"), "# Notes\n\nQuillmere is here.\n");
    Form1->Edit1->setText(QStringLiteral("*.htm;*.md"));
    QVERIFY(uitest::WithLinkOptions(Form1, [](LinkOptionsDialog* dialog) {
      dialog->CleanMode->click();
      dialog->OkButton->click();
    }));
  }
  const QByteArray before = ReadFile(OnDesktop("out/a.html"));

  const QList<uitest::SeenBox> seen = ClickStart(Form1, answer);
  QFile::setPermissions(OnDesktop("out"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QStringList shown;
  for (const uitest::SeenBox& box : seen) {
    const QString icon = box.icon == QMessageBox::Critical  ? QStringLiteral("error")
                         : box.icon == QMessageBox::Warning ? QStringLiteral("question")
                                                            : QStringLiteral("none");
    shown.append(icon + QLatin1Char('|') + QString::number(box.buttons) + QLatin1Char('|') + box.text);
  }
  QCOMPARE(shown.size(), boxes.size());
  for (qsizetype i = 0; i < boxes.size(); ++i) QVERIFY2(shown[i].startsWith(boxes[i]), qPrintable(shown[i]));
  // Each cause is named once.
  for (const QString& text : shown) {
    for (const QString& box : boxes) {
      const QString cause = box.section(QLatin1Char('|'), 2).section(QLatin1Char(':'), 0, 0);
      QVERIFY2(text.count(cause) <= 1, qPrintable(text));
    }
  }
  if (problem == QStringLiteral("markdown")) {
    QVERIFY(ReadFile(OnDesktop("out/notes.md")).contains("[Quillmere](<http://example.com/q>"));
  }
  if (outputs == QStringList{"-"}) {
    QVERIFY(!QFileInfo::exists(OnDesktop("out")));
  } else {
    QCOMPARE(FolderEntries(OnDesktop("out")), outputs);
    if (answer == QMessageBox::No && !outputs.isEmpty()) QCOMPARE(ReadFile(OnDesktop("out/a.html")), before);
  }
}

void RunWindowTest::longRunShowsProgressAndCancels_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Cancel button") << "button";
  QTest::newRow("Escape") << "escape";
  QTest::newRow("closing the window") << "close";
}

void RunWindowTest::longRunShowsProgressAndCancels() {
  QFETCH(QString, how);
  // site/: a.htm, then b.htm, which becomes a pipe once the list has taken it, so the
  // run waits for this test in the middle of it, then c.htm, a link (so that the files go
  // one after the other and nothing reads the pipe ahead).
  std::string block = "<body>\n";
  while (block.size() < (3u << 17)) block += "<p>Quillmere in a long page</p>\n";
  WriteFile(OnDesktop("site/a.htm"), QByteArray::fromStdString(block));
  WriteFile(OnDesktop("site/b.htm"), "");
  QDir(HomeFolder()).mkdir(QStringLiteral("elsewhere"));
  WriteFile(HomeFolder() + QStringLiteral("/elsewhere/c.htm"), "<body>\n<p>Quillmere</p>\n</body>\n");
  QVERIFY(QFile::link(HomeFolder() + QStringLiteral("/elsewhere/c.htm"), OnDesktop("site/c.htm")));
  Select(Form1->ShellTreeView1, QStringLiteral("site"));
  Select(Form1->ShellTreeView2, QStringLiteral("out"));
  WriteFile(OnDesktop("out/b.html"), "an older output");
  const QString pipe = OnDesktop("site/b.htm");
  QVERIFY(QFile::remove(pipe));
  QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
  const QString memo = Form1->Memo1->toPlainText();

  std::atomic<bool> cancelled{false};
  const auto oldPipeHandler = std::signal(SIGPIPE, SIG_IGN);  // the run closes the pipe first
  std::thread writer([&] {
    const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t first = ::write(fd, block.data(), block.size());
    for (int i = 0; i < 6000 && !cancelled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    [[maybe_unused]] const ssize_t rest = ::write(fd, block.data(), block.size());
    ::close(fd);
  });

  // What the test saw while the run waited on the pipe.
  QString title, file, count, time;
  int bar = -1;
  bool repainted = false, inputTaken = true, acted = false;
  PaintCounter paints(Form1);
  QTimer hand;
  hand.setInterval(20);
  QObject::connect(&hand, &QTimer::timeout, [&] {
    auto* dialog = Form1->findChild<RunProgressDialog*>();
    if (acted || !dialog || !dialog->isVisible() || dialog->FileLabel->text() != QStringLiteral("b.htm")) return;
    acted = true;
    title = dialog->windowTitle();
    file = dialog->FileLabel->text();
    count = dialog->CountLabel->text();
    time = dialog->TimeLabel->text();
    bar = dialog->Bar->value();
    // The window still paints, and takes no typing.
    const int before = paints.count;
    Form1->update();
    repainted = QTest::qWaitFor([&] { return paints.count > before; }, 5000);
    QTest::keyClicks(Form1->Memo1, QStringLiteral("typed"));
    inputTaken = Form1->Memo1->toPlainText() != memo;
    if (how == QStringLiteral("button")) {
      QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
    } else if (how == QStringLiteral("escape")) {
      QTest::keyClick(dialog, Qt::Key_Escape);
    } else {
      // The desktop drops a close request for a window that a modal one blocks, so the
      // dialog must not be modal for the window's close button to reach the run.
      QCOMPARE(QGuiApplication::modalWindow(), nullptr);
      QCloseEvent close;
      QApplication::sendEvent(Form1, &close);
      QVERIFY(!close.isAccepted());
    }
    QVERIFY(!dialog->CancelButton->isEnabled());
    QCOMPARE(dialog->FileLabel->text(), QStringLiteral("Cancelling..."));
    cancelled = true;
  });
  hand.start();
  const QList<uitest::SeenBox> boxes = ClickStart(Form1, QMessageBox::Yes);  // b.html is there already
  hand.stop();
  cancelled = true;
  writer.join();
  std::signal(SIGPIPE, oldPipeHandler);

  QVERIFY(acted);
  QCOMPARE(title, QStringLiteral("Quillmere"));
  QCOMPARE(file, QStringLiteral("b.htm"));
  QCOMPARE(count, QStringLiteral("File 2 of 3"));
  QVERIFY2(bar > 0 && bar < 1000, qPrintable(QString::number(bar)));
  QVERIFY2(time.startsWith(QStringLiteral("Elapsed 0:0")), qPrintable(time));
  QVERIFY(repainted);
  QVERIFY(!inputTaken);
  QVERIFY(Form1->isVisible());
  QCOMPARE(boxes.size(), 2);
  QCOMPARE(boxes[1].text, QStringLiteral("Conversion cancelled: 1 of 3 files converted."));
  QCOMPARE(boxes[1].icon, QMessageBox::NoIcon);
  // a.html complete, b.html as it was, nothing of c.htm, no temporary file.
  QCOMPARE(FolderEntries(OnDesktop("out")), (QStringList{"a.html", "b.html"}));
  QCOMPARE(ReadFile(OnDesktop("out/b.html")), QByteArray("an older output"));
  const QByteArray first = ReadFile(OnDesktop("out/a.html"));
  QVERIFY(first.endsWith(">Quillmere</a> in a long page</p>\r\n"));
  QCOMPARE(first.count(">Quillmere</a>"), QByteArray::fromStdString(block).count("Quillmere"));
}

void RunWindowTest::detailsAfterARun() {
  Select(Form1->ShellTreeView2, QStringLiteral("out"));
  const QList<uitest::SeenBox> boxes = ClickStart(Form1);
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes[0].text, QStringLiteral("Operation Accomplished!"));
  QCOMPARE(boxes[0].buttons, 1);
  QVERIFY(boxes[0].okIsDefault);
  const QString details = boxes[0].detailedText;
  QVERIFY2(details.startsWith(QStringLiteral("Files converted: 4 of 4\nLinks inserted: 4\n")), qPrintable(details));
  QVERIFY2(details.contains(QStringLiteral("Keywords linked most often:\n  Quillmere: 4 links in 3 files\n")),
           qPrintable(details));
  QVERIFY2(details.endsWith(QStringLiteral("Files with no links (1):\n  c.txt\n")), qPrintable(details));
}

void RunWindowTest::errorsSayWhere_data() {
  QTest::addColumn<QString>("problem");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("doing");
  QTest::addColumn<QString>("path");  // on the desktop
  QTest::addColumn<QStringList>("finished");
  QTest::newRow("vanished source") << "vanished" << "File not found." << "reading" << "c.txt"
                                   << QStringList{"A.html", "b.htm"};
  QTest::newRow("read-only output") << "read-only" << "File access denied." << "creating" << "out/b.html"
                                    << QStringList{"A.html"};
}

void RunWindowTest::errorsSayWhere() {
  QFETCH(QString, problem);
  QFETCH(QString, message);
  QFETCH(QString, doing);
  QFETCH(QString, path);
  QFETCH(QStringList, finished);
  Select(Form1->ShellTreeView2, QStringLiteral("out"));
  if (problem == QStringLiteral("vanished")) QVERIFY(QFile::remove(OnDesktop("c.txt")));
  if (problem == QStringLiteral("read-only")) {
    WriteFile(OnDesktop("out/b.html"), "old");
    QFile::setPermissions(OnDesktop("out/b.html"), QFile::ReadOwner);
  }
  const QList<uitest::SeenBox> boxes = ClickStart(Form1, QMessageBox::Yes);
  QVERIFY(!boxes.isEmpty());
  const uitest::SeenBox& error = boxes.last();
  QCOMPARE(error.icon, QMessageBox::Critical);
  QCOMPARE(error.text, message);
  QCOMPARE(error.informativeText, QStringLiteral("While %1 %2.").arg(doing, OnDesktop(path)));
  QString finishedText = QStringLiteral("Finished before the failure: %1 of 4 files%2\n")
                             .arg(finished.size())
                             .arg(finished.isEmpty() ? QStringLiteral(".") : QStringLiteral(":"));
  for (const QString& name : finished) finishedText += QStringLiteral("  ") + name + QLatin1Char('\n');
  QVERIFY2(error.detailedText.startsWith(finishedText), qPrintable(error.detailedText));
}

void RunWindowTest::offlineHelp_data() {
  QTest::addColumn<bool>("placeholder");
  QTest::newRow("the build's placeholder host") << true;
  QTest::newRow("no browser can be started") << false;
}

void RunWindowTest::offlineHelp() {
  QFETCH(bool, placeholder);
  std::unique_ptr<TForm1> window;
  TForm1* form = Form1;
  // No browser to be found: an empty search path and no BROWSER.
  const QByteArray path = qgetenv("PATH");
  const QByteArray browser = qgetenv("BROWSER");
  qputenv("PATH", HomeFolder().toUtf8() + "/no-programs");
  qunsetenv("BROWSER");
  if (placeholder) {
    window = std::make_unique<TForm1>(nullptr, QStringLiteral("www.quillmere.example"));
    form = window.get();
  }
  ModalAnswerer answerer;
  QTest::mouseClick(form->Button2, Qt::LeftButton);

  auto* help = form->findChild<HelpWindow*>();
  QVERIFY(help);
  QVERIFY(help->isVisible());
  QVERIFY(help->isWindow());
  QCOMPARE(help->windowTitle(), QStringLiteral("Quillmere Help"));
  const QString text = help->toPlainText();
  // The guide whole: its list of chapters, then the chapters, from the window's to the
  // last ("O_EXCL" is in the security chapter's text).
  for (const char* part : {"Quillmere user's guide", "The window", "Command line", "Which files a run takes",
                           "Start Conversion", "O_EXCL"}) {
    QVERIFY2(text.contains(QLatin1String(part)), part);
  }
  // A user's guide: nothing about building, installing or testing the program.
  for (const char* part : {"Tests and fuzzing", "Dependencies", "Tests of the window", "Installing into", "cmake ",
                           "apt-get", "scripts/", "./run.sh"}) {
    QVERIFY2(!text.contains(QLatin1String(part)), part);
  }
  // On the screen whole, even a small one (the test's screen is 800 by 600).
  const QRect screen = help->screen()->availableGeometry();
  QVERIFY2(screen.contains(help->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                             .arg(help->x())
                                                             .arg(help->y())
                                                             .arg(help->width())
                                                             .arg(help->height())));
  // Every picture scaled down, framed and captioned.
  int pictures = 0;
  for (QTextBlock block = help->document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      if (!it.fragment().charFormat().isImageFormat()) continue;
      ++pictures;
      const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
      QVERIFY2(image.width() > 0 && image.width() <= 360, qPrintable(image.name()));
      QVERIFY2(QTextCursor(block).currentTable(), qPrintable(image.name()));
    }
  }
  QVERIFY(pictures > 0);
  // Every link leads somewhere: to a heading of the help, or to an address of its own
  // (a chapter's file or a document left out of the help would show nothing).
  QStringList anchors;
  QStringList links;
  for (QTextBlock block = help->document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      anchors += format.anchorNames();
      if (!format.anchorHref().isEmpty()) links += format.anchorHref();
    }
  }
  QVERIFY(links.contains(QStringLiteral("#checks-before-a-run")));
  for (const QString& link : links) {
    if (link.startsWith(QLatin1Char('#'))) {
      QVERIFY2(anchors.contains(link.mid(1)), qPrintable(link));
    } else {
      QVERIFY2(!QUrl(link).isRelative(), qPrintable(link));
    }
  }
  QVERIFY(text.contains(QStringLiteral("Picture: The Quillmere window")));
  QCOMPARE(answerer.Seen().size(), 0);
  // A second click brings the same window back.
  QTest::mouseClick(form->Button2, Qt::LeftButton);
  QCOMPARE(form->findChildren<HelpWindow*>().size(), 1);
  // Escape closes it, and so does Ctrl+W.
  for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::CTRL, Qt::Key_W)}) {
    QPointer<HelpWindow> shown = form->findChild<HelpWindow*>();
    QVERIFY(shown);
    shown->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown));
    QTest::keyClick(shown, keys.key(), keys.keyboardModifiers());
    QTRY_VERIFY2(!shown, qPrintable(QKeySequence(keys).toString() + " active: " + (QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : QString("none"))));
    QTest::mouseClick(form->Button2, Qt::LeftButton);
  }
  qputenv("PATH", path);
  if (!browser.isEmpty()) qputenv("BROWSER", browser);
}

int main(int argc, char** argv) { return uitest::RunWindowTests<RunWindowTest>(argc, argv); }

#include "RunWindowTest.moc"
