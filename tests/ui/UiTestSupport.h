#pragma once
// What the window's tests share: a private home folder with a desktop, the program and
// the window around each test function, hands that answer modal boxes or work a modal
// dialog, a tiny web server on the loopback interface, and ways to find folders in a tree.

#include <QAbstractItemModel>
#include <QByteArray>
#include <QDir>
#include <QList>
#include <QMessageBox>
#include <QModelIndex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

class LinkOptionsDialog;
class TForm1;
class TShellTreeView;

namespace uitest {

// A fresh HOME holding an empty Desktop folder, with the XDG folders inside it. Made
// before the application object, so Qt and WebEngine never touch the real home.
class TestHome {
 public:
  TestHome();
  QString Home() const { return home_; }
  QString Desktop() const { return home_ + QStringLiteral("/Desktop"); }
  // Empties the desktop folder (the folder itself stays).
  void ClearDesktop() const;

 private:
  QTemporaryDir dir_;
  QString home_;
};

// The main of a window test program, for the Qt Test object `Test`: a TestHome made
// before the application object (Qt reads HOME early), the application titled as the
// program's, then the test functions that the command line names.
template <class Test>
int RunWindowTests(int& argc, char** argv);
// RunWindowTests around `run`.
int WithTestApplication(int& argc, char** argv, const std::function<int()>& run);

// The home that RunWindowTests made, its desktop, and `name` on that desktop.
QString HomeFolder();
QString Desktop();
QString OnDesktop(const QString& name);

// The start of a test function: makes the window with `make`, which gets a loopback web
// host that refuses (no test reaches outside the machine), shows it and checks that no
// box came up meanwhile.
void OpenWindow(const std::function<QWidget*(const QString& webHost)>& make);
// The end of a test function: deletes `window` and empties the desktop.
template <class Window>
void CloseWindow(Window*& window);
// Makes the home the current folder, out of the folders about to go (the next window's
// list starts from the current one), and empties the desktop.
void ResetHome();

void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);
// The names in `folder`, files and folders, sorted.
QStringList FolderEntries(const QString& folder);

// Among `controls`, each button and each caption with a buddy must have a mnemonic, and
// no two the same key: the first that has none ("NAME") or that repeats an earlier one's
// ("NAME and OTHER"); empty when every one is its own. Other controls are passed over.
QString MnemonicClash(const QList<QWidget*>& controls);

// What a modal message box showed.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;  // OK, Yes, No...; not "Show Details..."
  bool okIsDefault = false;
  bool okIsEscape = false;
  QString informativeText;  // the line under the message
  QString detailedText;     // behind "Show Details..."
};

// While it lives, answers every modal box that appears by pressing Enter on it, and
// keeps what each showed; a question with Yes and No gets `question` instead (by
// default Enter, which is No). Anything else modal is closed, and so is any pop-up menu
// (whose entries are kept), but a run's progress dialog is left to its run, and the
// widgets named in `leave` (object names) to whoever works them.
class ModalAnswerer : public QObject {
 public:
  explicit ModalAnswerer(QMessageBox::StandardButton question = QMessageBox::NoButton, QStringList leave = {});
  const QList<SeenBox>& Seen() const { return seen_; }
  const QList<QStringList>& Menus() const { return menus_; }

 private:
  void Answer();
  QTimer timer_;
  QMessageBox::StandardButton question_;
  QStringList leave_;
  QList<SeenBox> seen_;
  QList<QStringList> menus_;
};

// While it lives, hands the first modal widget that appears to `act`, once, from the
// modal widget's own event loop; closes the widget afterwards if `act` left it open, so a
// failed check inside `act` cannot leave the caller waiting.
class ModalHand : public QObject {
 public:
  explicit ModalHand(std::function<void(QWidget*)> act);
  bool Acted() const { return acted_; }

 private:
  void Act();
  QTimer timer_;
  std::function<void(QWidget*)> act_;
  bool acted_ = false;
};

// Runs a conversion with a click on "Start Conversion" and returns the boxes it showed;
// a question before the run gets `answer` (by default Enter, which is No).
QList<SeenBox> ClickStart(TForm1* window, QMessageBox::StandardButton answer = QMessageBox::NoButton);

// Opens "Link options" with a click on the window's "Options..." and hands the dialog,
// once it shows, to `act`, which closes it (the hand closes it otherwise, so a failed
// check inside `act` leaves nothing open). False when no such dialog came up.
bool WithLinkOptions(TForm1* window, const std::function<void(LinkOptionsDialog*)>& act);

// An HTTP server on 127.0.0.1 that answers every GET with `page` (or, when `silent`,
// accepts connections and never answers). It records the request paths.
class LoopbackWebServer : public QObject {
 public:
  explicit LoopbackWebServer(QByteArray page, bool silent = false);
  QString Host() const;  // "127.0.0.1:port"
  const QStringList& Paths() const { return paths_; }

 private:
  QTcpServer server_;
  QByteArray page_;
  bool silent_;
  QStringList paths_;
};

// A loopback "host:port" where nothing listens, so connections are refused.
QString RefusingHost();

// The child of `parent` in `tree` named `name` (its sub-folders read first if need be);
// invalid when there is none.
QModelIndex Child(TShellTreeView* tree, const QModelIndex& parent, const QString& name);

// Makes and shows the global Form1 for a picture: the keyword and URL lists of the
// example folder `examples`, the folder `sourceName` at the root of the source tree and
// "linked" at the root of the destination tree, and the local banner (the web host
// refuses). False, with a message on standard error, when the window or its banner does
// not appear.
bool ShowExampleWindow(const QString& examples, const QString& sourceName);

template <class Test>
int RunWindowTests(int& argc, char** argv) {
  return WithTestApplication(argc, argv, [&] {
    Test test;
    return QTest::qExec(&test, argc, argv);
  });
}

template <class Window>
void CloseWindow(Window*& window) {
  delete window;
  window = nullptr;
  ResetHome();
}

}  // namespace uitest
