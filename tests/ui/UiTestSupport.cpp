/*
 * Gives window tests a throwaway home, polling helpers that deal with modal widgets, and loopback
 * web hosts. WithTestApplication creates the home before the application and publishes it through
 * one file-level pointer, which the desktop helpers read, so they work only while its `run` is
 * executing. The modal helpers run on timers, because a click that opens a modal dialog does not
 * return until that dialog ends; they must therefore exist before the click. ClickStart and
 * WithLinkOptions follow that order, and the window helpers point each window at a host that
 * refuses connections.
 */
#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QPushButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QTcpSocket>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdio>

#include "LinkOptionsDialog.h"
#include "ShellNamespaceModel.h"
#include "TApplication.h"
#include "TShellTreeView.h"
#include "TWebBrowser.h"
#include "Unit1.h"

namespace uitest {

// `dir_` is declared before `home_`, so the temporary folder exists when its path is resolved. The
// canonical form has no symbolic links in it, so paths built from it compare equal to resolved
// ones.
TestHome::TestHome() : home_(QDir(dir_.path()).canonicalPath()) {
  QDir(home_).mkpath(QStringLiteral("Desktop"));
  QDir(home_).mkpath(QStringLiteral("runtime"));
  // A runtime folder has to be accessible to its owner alone, mode 0700; mkpath by itself would
  // leave the wider default permissions.
  QFile::setPermissions(home_ + QStringLiteral("/runtime"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("HOME", home_.toUtf8());
  qputenv("XDG_CONFIG_HOME", (home_ + QStringLiteral("/.config")).toUtf8());
  qputenv("XDG_CACHE_HOME", (home_ + QStringLiteral("/.cache")).toUtf8());
  qputenv("XDG_DATA_HOME", (home_ + QStringLiteral("/.local/share")).toUtf8());
  qputenv("XDG_RUNTIME_DIR", (home_ + QStringLiteral("/runtime")).toUtf8());
}

void TestHome::ClearDesktop() const {
  QDir desktop(Desktop());
  // Hidden brings in dot files, and System brings in links whose target is gone, which would
  // otherwise stay behind for the next test.
  for (const QFileInfo& entry :
       desktop.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    // isDir follows links, so a link to a folder needs the second test: it is removed as a link,
    // and the folder it points to keeps its contents.
    if (entry.isDir() && !entry.isSymLink()) {
      QDir(entry.absoluteFilePath()).removeRecursively();
    } else {
      QFile::remove(entry.absoluteFilePath());
    }
  }
}

namespace {

// Borrowed from the local in WithTestApplication; null before and after its `run`.
const TestHome* programHome = nullptr;

const TestHome& ProgramHome() {
  if (!programHome) qFatal("the window tests' home is made by RunWindowTests");
  return *programHome;
}

}  // namespace

// Locals are destroyed in reverse order, so the application goes first and the home folder
// outlasts it. The pointer is cleared before either of them goes.
int WithTestApplication(int& argc, char** argv, const std::function<int()>& run) {
  const TestHome home;
  programHome = &home;
  TApplication application(argc, argv);
  application.SetTitle(QStringLiteral("Quillmere"));
  const int status = run();
  programHome = nullptr;
  return status;
}

QString HomeFolder() { return ProgramHome().Home(); }

QString Desktop() { return ProgramHome().Desktop(); }

QString OnDesktop(const QString& name) { return Desktop() + QLatin1Char('/') + name; }

void OpenWindow(const std::function<QWidget*(const QString& webHost)>& make) {
  // Watches from before the window is made, so a box raised by the constructor or by showing is
  // answered rather than blocking the test, and then fails the count below.
  ModalAnswerer answerer;
  QWidget* window = make(RefusingHost());
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  QCOMPARE(answerer.Seen().size(), 0);
}

void ResetHome() {
  QDir::setCurrent(HomeFolder());
  ProgramHome().ClearDesktop();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A short write counts as a failure too. Ending the program here keeps a test from running on
  // incomplete input.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    qFatal("cannot write %s", qPrintable(path));
  }
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  // A file that cannot be opened gives the same empty result as an empty file.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

QStringList FolderEntries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                QDir::Name);
}

QString MnemonicClash(const QList<QWidget*>& controls) {
  QMap<QChar, QString> mnemonics;
  for (QWidget* control : controls) {
    auto* button = qobject_cast<QAbstractButton*>(control);
    auto* label = qobject_cast<QLabel*>(control);
    if (!button && !(label && label->buddy())) continue;
    const QString text = button ? button->text() : label->text();
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    // An ampersand at the very end marks no key, so "Save&" is reported just like "Save".
    if (amp < 0 || amp + 1 >= text.size()) return control->objectName();
    // Keys are compared without case: "&Open" and "Fr&om" both give 'o', and the later control is
    // named first in the result.
    const QChar key = text[amp + 1].toLower();
    if (mnemonics.contains(key)) return control->objectName() + " and " + mnemonics.value(key);
    mnemonics.insert(key, control->objectName());
  }
  return {};
}

ModalAnswerer::ModalAnswerer(QMessageBox::StandardButton question, QStringList leave)
    : question_(question), leave_(std::move(leave)) {
  // Ticks are delivered by whichever event loop is running, including the nested one of a modal
  // box, so the answer arrives while the code that opened the box is still waiting.
  timer_.setInterval(20);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Answer(); });
  timer_.start();
}

void ModalAnswerer::Answer() {
  // An open menu is handled before any modal widget, and one tick deals with one thing; whatever
  // lies beneath waits for the next tick.
  if (QWidget* popup = QApplication::activePopupWidget()) {
    QStringList entries;
    for (QAction* action : popup->actions()) {
      if (!action->isSeparator()) entries.append(action->text());
    }
    menus_.append(entries);
    popup->close();
    return;
  }
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) return;
  if (modal->objectName() == QStringLiteral("RunProgressDialog") || leave_.contains(modal->objectName())) return;
  auto* box = qobject_cast<QMessageBox*>(modal);
  if (!box) {
    modal->close();
    return;
  }
  SeenBox seen;
  seen.title = box->windowTitle();
  seen.text = box->text();
  seen.icon = box->icon();
  seen.buttons = 0;
  // Adds one for each button outside the action role: OK with "Show Details..." counts as 1, Yes
  // with No as 2.
  for (QAbstractButton* button : box->buttons()) seen.buttons += box->buttonRole(button) != QMessageBox::ActionRole;
  seen.informativeText = box->informativeText();
  seen.detailedText = box->detailedText();
  QAbstractButton* ok = box->button(QMessageBox::Ok);
  seen.okIsDefault = ok && box->defaultButton() == ok;
  seen.okIsEscape = ok && box->escapeButton() == ok;
  // Recorded before the answer is given, since answering ends the box.
  seen_.append(seen);
  // Both Yes and No must be present, so a plain OK box still gets Enter. `question_` has to name a
  // button that the box holds.
  if (question_ != QMessageBox::NoButton && box->button(QMessageBox::Yes) && box->button(QMessageBox::No)) {
    QTest::mouseClick(box->button(question_), Qt::LeftButton);
    return;
  }
  // Enter answers the box the way a user would; only the default button hears it.
  QTest::keyClick(box, Qt::Key_Return);
  // A box without a default button ignores Enter; ending it here lets its caller continue.
  if (box->isVisible()) box->done(QMessageBox::Ok);
}

ModalHand::ModalHand(std::function<void(QWidget*)> act) : act_(std::move(act)) {
  timer_.setInterval(20);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Act(); });
  timer_.start();
}

void ModalHand::Act() {
  // `act_` may close and delete the widget; the guarded pointer then turns null, and the check
  // after the call stays valid.
  QPointer<QWidget> modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) return;
  // Stopped before the call because `act_` may run an event loop of its own, where another tick
  // would enter Act again.
  timer_.stop();
  acted_ = true;
  act_(modal);
  if (modal && modal->isVisible()) modal->close();
}

QList<SeenBox> ClickStart(TForm1* window, QMessageBox::StandardButton answer) {
  ModalAnswerer answerer(answer);
  QTest::mouseClick(window->Button1, Qt::LeftButton);
  return answerer.Seen();
}

bool WithLinkOptions(TForm1* window, const std::function<void(LinkOptionsDialog*)>& act) {
  bool opened = false;
  // Acted alone is not enough: a message box in place of the dialog would set it, but `opened`
  // stays false and the hand closes the box.
  ModalHand hand([&](QWidget* modal) {
    auto* dialog = qobject_cast<LinkOptionsDialog*>(modal);
    if (!dialog || !QTest::qWaitForWindowExposed(dialog)) return;
    opened = true;
    act(dialog);
  });
  QTest::mouseClick(window->Button3, Qt::LeftButton);
  return opened && hand.Acted();
}

LoopbackWebServer::LoopbackWebServer(QByteArray page, bool silent)
    : page_(std::move(page)), silent_(silent) {
  // No port is given, so the system picks a free one, which Host reports.
  server_.listen(QHostAddress::LocalHost);
  QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      socket->setParent(this);
      QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        const QByteArray request = socket->readAll();
        const QList<QByteArray> words = request.split(' ');
        // "GET /a.html HTTP/1.1" records "/a.html". This comes before the silent check, so a
        // silent server still keeps the paths.
        if (words.size() >= 2 && words[0] == "GET") paths_.append(QString::fromUtf8(words[1]));
        if (silent_) return;
        QByteArray response = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n";
        response += "Content-Length: " + QByteArray::number(page_.size()) + "\r\n";
        response += "Connection: close\r\n\r\n" + page_;
        socket->write(response);
        // Closes only after the pending bytes are sent, in keeping with the Connection header.
        socket->disconnectFromHost();
      });
    }
  });
}

QString LoopbackWebServer::Host() const {
  return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort());
}

// Listening briefly obtains a free port number from the system; closing the probe leaves that port
// without a listener.
QString RefusingHost() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const quint16 port = probe.serverPort();
  probe.close();
  return QStringLiteral("127.0.0.1:%1").arg(port);
}

QModelIndex Child(TShellTreeView* tree, const QModelIndex& parent, const QString& name) {
  QAbstractItemModel* model = tree->model();
  // The model loads folders on demand, so without this an unopened parent could report no rows.
  if (model->canFetchMore(parent)) model->fetchMore(parent);
  for (int row = 0; row < model->rowCount(parent); ++row) {
    const QModelIndex child = model->index(row, 0, parent);
    if (child.data().toString() == name) return child;
  }
  return {};
}

bool ShowExampleWindow(const QString& examples, const QString& sourceName) {
  // The build's web host is a placeholder; a refusing one brings the local banner at once.
  Form1 = new TForm1(nullptr, RefusingHost());
  Form1->Memo1->setPlainText(QString::fromUtf8(ReadFile(examples + QStringLiteral("/keywords.txt"))));
  Form1->Memo2->setPlainText(QString::fromUtf8(ReadFile(examples + QStringLiteral("/urls.txt"))));
  TShellTreeView* source = Form1->ShellTreeView1;
  TShellTreeView* destination = Form1->ShellTreeView2;
  // The folder must already exist when the window is made ready: a name that is not found gives an
  // invalid index, which leaves nothing selected.
  source->setCurrentIndex(Child(source, source->Namespace()->RootIndex(), sourceName));
  destination->setCurrentIndex(Child(destination, destination->Namespace()->RootIndex(), QStringLiteral("linked")));
  Form1->show();
  // Both waits keep processing events, so the page can load meanwhile; the banner gets up to 20
  // seconds. Form1 remains allocated on either result.
  if (!QTest::qWaitForWindowExposed(Form1) ||
      !QTest::qWaitFor([] { return Form1->WB->ShowsLocalBanner(); }, 20000)) {
    std::fprintf(stderr, "the window or its banner did not appear\n");
    return false;
  }
  return true;
}

}  // namespace uitest
