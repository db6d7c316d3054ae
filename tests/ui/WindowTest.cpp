// The main window driven as a user drives it: its controls and defaults, start-up, the
// filter, the folder trees, runs that succeed and fail, Help, and the banner strip.

#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

#include "ShellNamespaceModel.h"
#include "TFileListBox.h"
#include "TShellTreeView.h"
#include "TSkinCaption.h"
#include "TSkinData.h"
#include "TWebBrowser.h"
#include "UiTestSupport.h"
#include "Unit1.h"
#include "WebViewSandbox.h"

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

const QString kSourceCaption = QStringLiteral("HTML file folder: ");
const QString kDestinationCaption = QStringLiteral("Destination folder: ");

const QByteArray kPage = "<body>\r\n<p>Quillmere page</p>\r\n</body>\r\n";

// The desktop every test starts from: four files the initial filter takes, one it does
// not, and two folders.
void FillDesktop() {
  WriteFile(OnDesktop("A.html"), "<html><body>\r\n<p>Quillmere A</p>\r\n</body></html>\r\n");
  WriteFile(OnDesktop("b.htm"), "<html><body>\r\n<p>Quillmere b</p>\r\n</body></html>\r\n");
  WriteFile(OnDesktop("c.txt"), "<body>\r\n<p>Quillmere c</p>\r\n</body>\r\n");
  // Not a server page: "Convert files to HTML" would be warned about renaming one.
  WriteFile(OnDesktop("d.txt"), "<body>\r\n<p>Quillmere d</p>\r\n</body>\r\n");
  WriteFile(OnDesktop("notes.md"), "Quillmere notes\r\n");
  QDir(Desktop()).mkdir(QStringLiteral("site"));
  WriteFile(OnDesktop("site/page.htm"), kPage);
  QDir(Desktop()).mkdir(QStringLiteral("out"));
}

QStringList Names(const TForm1* form) {
  QStringList names;
  for (const std::string& name : form->FileListBox1->List().Names()) {
    names.append(QString::fromStdString(name));
  }
  return names;
}

QString SourceFolder(const TForm1* form) {
  return QString::fromStdString(form->FileListBox1->List().Folder());
}

// Everything the user can see or set, to tell whether something changed the window.
QStringList Snapshot(const TForm1* form) {
  QStringList state{form->Label1->text(),      form->Label7->text(),
                    form->Memo1->toPlainText(), form->Memo2->toPlainText(),
                    form->Edit1->text(),        form->ShellTreeView1->Path(),
                    form->ShellTreeView2->Path(), SourceFolder(form)};
  for (const QCheckBox* box : {form->CheckBox1, form->CheckBox2, form->CheckBox3,
                               form->CheckBox4, form->CheckBox5}) {
    state.append(box->isChecked() ? QStringLiteral("ticked") : QStringLiteral("clear"));
  }
  state.append(Names(form).join(QLatin1Char('|')));
  return state;
}

// A click in the middle of a tree's row, after scrolling it into view.
void ClickNode(TShellTreeView* tree, const QModelIndex& node,
               Qt::MouseButton button = Qt::LeftButton) {
  tree->scrollTo(node);
  QTest::mouseClick(tree->viewport(), button, {}, tree->visualRect(node).center());
}

// The direct child of `form` that holds `widget` (a control's inner parts map to it).
QWidget* ControlOf(QWidget* form, QWidget* widget) {
  while (widget && widget->parentWidget() != form) widget = widget->parentWidget();
  return widget;
}

// Clicks a check box on its box, where a click always counts.
void Toggle(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  void openUrl(const QUrl& url) { urls.append(url); }
};

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void windowSettings();
  void controls_data();
  void controls();
  void keyboard();
  void resizing();
  void startUp();
  void filterEdit_data();
  void filterEdit();
  void treeSelection();
  void rightClickSelects_data();
  void rightClickSelects();
  void refusedSourceFolder();
  void renameInPlace_data();
  void renameInPlace();
  void newFolderAndOpen();
  void longFill();
  void runWritesOutputs();
  void runOptions_data();
  void runOptions();
  void runFailure();
  void help();
  void webViewAsRoot_data();
  void webViewAsRoot();
  void bannerFromSite();
  void bannerRefused();
  void bannerSilent();
  void bannerNeverShowsLocalFiles();
};

void WindowTest::init() {
  FillDesktop();
  uitest::OpenWindow([](const QString& webHost) { return Form1 = new TForm1(nullptr, webHost); });
}

void WindowTest::cleanup() { uitest::CloseWindow(Form1); }

void WindowTest::windowSettings() {
  QCOMPARE(Form1->windowTitle(), QStringLiteral("Quillmere"));
  // Starts at the size it is laid out at, which is also the smallest; it may grow and
  // be maximised.
  QCOMPARE(Form1->size(), QSize(673, 615));
  QCOMPARE(Form1->minimumSize(), QSize(673, 615));
  QCOMPARE(Form1->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  const Qt::WindowFlags flags = Form1->windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowTitleHint));
  QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(!Form1->windowIcon().isNull());

  // Every control uses the window's font: Tahoma, or the system's sans, at 13 pixels.
  for (QWidget* control : Form1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    QCOMPARE(control->font().pixelSize(), 13);
    QCOMPARE(control->font().family(), Form1->font().family());
  }

  // Lists: no wrapping, no scroll bars. Trees: indent 19, nothing drawn left of the root.
  for (QPlainTextEdit* memo : {Form1->Memo1, Form1->Memo2}) {
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  }
  for (TShellTreeView* tree : {Form1->ShellTreeView1, Form1->ShellTreeView2}) {
    QCOMPARE(tree->indentation(), 19);
    QVERIFY(!tree->rootIsDecorated());
    QCOMPARE(tree->iconSize(), QSize(16, 16));
  }
  for (QPushButton* button : {Form1->Button1, Form1->Button2}) {
    QVERIFY(!button->isDefault());
    QVERIFY(!button->autoDefault());
  }
  // The hidden list box holds the filter the edit shows.
  QVERIFY(Form1->FileListBox1->isHidden());
  QCOMPARE(QString::fromStdString(Form1->FileListBox1->List().Mask()), Form1->Edit1->text());
  // The skin is on and has given the window its style sheet.
  QVERIFY(Form1->SkinData->Active());
  QVERIFY(Form1->SkinCaption->Active());
  QVERIFY(Form1->styleSheet().contains(QStringLiteral("QPushButton")));
}

void WindowTest::controls_data() {
  QTest::addColumn<QRect>("bounds");  // width -1: sized to its text
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("exact");    // false: the text starts with this
  QTest::addColumn<int>("ticked");    // -1: not a check box

  auto row = [](const char* name, QRect bounds, const QString& text, bool exact = true,
                int ticked = -1) {
    QTest::newRow(name) << bounds << text << exact << ticked;
  };
  row("Label1", {280, 499, -1, 0}, kSourceCaption, false);
  row("Label2", {8, 104, -1, 0}, QStringLiteral("&Keywords :"));
  row("Label3", {152, 104, -1, 0}, QStringLiteral("&URLs :"));
  row("Label4", {8, 501, -1, 0}, QStringLiteral("File &Filter :"));
  row("Label5", {360, 284, -1, 0}, QStringLiteral("Des&tination Directory:"));
  row("Label6", {360, 104, -1, 0}, QStringLiteral("Source &Directory:"));
  row("Label7", {280, 523, -1, 0}, kDestinationCaption, false);
  row("Memo1", {8, 120, 137, 369}, QString());
  row("Memo2", {152, 120, 201, 369}, QString());
  row("ShellTreeView1", {360, 120, 313, 161}, QString());
  row("Button1", {440, 568, 139, 25}, QStringLiteral("&Start Conversion"));
  row("FileListBox1", {224, 296, 145, 97}, QString());
  row("Edit1", {76, 498, 181, 24}, QStringLiteral("*.htm;*.html;*.txt;*.php"));
  row("CheckBox1", {8, 528, 249, 17}, QStringLiteral("&Convert files to HTML"), true, 1);
  row("ShellTreeView2", {360, 304, 313, 185}, QString());
  row("CheckBox2", {8, 544, 249, 17}, QStringLiteral("Open in a &new window"), true, 1);
  row("CheckBox3", {8, 560, 249, 17}, QStringLiteral("Hide link on status &bar"), true, 1);
  row("CheckBox4", {8, 576, 249, 17}, QStringLiteral("Only with in bod&y tag"), true, 1);
  row("CheckBox5", {8, 592, 257, 17}, QStringLiteral("Insert line b&reaks"), true, 0);
  row("Button2", {584, 568, 75, 23}, QStringLiteral("&Help"));
  row("WB", {8, 8, 657, 97}, QString());
}

void WindowTest::controls() {
  QFETCH(QRect, bounds);
  QFETCH(QString, text);
  QFETCH(bool, exact);
  QFETCH(int, ticked);

  auto* control = Form1->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()),
                                             Qt::FindDirectChildrenOnly);
  QVERIFY(control);
  QCOMPARE(control->pos(), bounds.topLeft());
  if (bounds.width() >= 0) QCOMPARE(control->size(), bounds.size());

  QString shown;
  if (auto* label = qobject_cast<QLabel*>(control)) {
    shown = label->text();
    // Sized to its text, on one line.
    QVERIFY(!label->wordWrap());
    QCOMPARE(label->width(), label->sizeHint().width());
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    shown = button->text();
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    shown = edit->text();
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
    shown = memo->toPlainText();
  }
  if (exact) {
    QCOMPARE(shown, text);
  } else {
    QVERIFY2(shown.startsWith(text), qPrintable(shown));
  }
  if (ticked >= 0) QCOMPARE(qobject_cast<QCheckBox*>(control)->isChecked(), ticked == 1);
}

void WindowTest::keyboard() {
  Form1->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(Form1));
  Form1->Memo1->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->Memo1));

  // Tab reads the window as it is laid out, past the hidden list box: the lists and the
  // trees, the filter and the options under the lists, the buttons, the banner last.
  const QList<QWidget*> order{Form1->Memo2,     Form1->ShellTreeView1, Form1->ShellTreeView2, Form1->Edit1,
                              Form1->CheckBox1, Form1->CheckBox2,      Form1->CheckBox3,      Form1->CheckBox4,
                              Form1->CheckBox5, Form1->Button3,        Form1->Button1,        Form1->Button2,
                              Form1->WB};
  for (QWidget* expected : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(ControlOf(Form1, QApplication::focusWidget())->objectName(), expected->objectName());
  }
  // ... and Shift+Tab walks it back (from "Help": the banner's page keeps Shift+Tab).
  Form1->Button2->setFocus();
  for (qsizetype i = order.size() - 3; i >= 0; --i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(ControlOf(Form1, QApplication::focusWidget())->objectName(), order[i]->objectName());
  }

  // Every button and every label over a control has a mnemonic of its own, and a label's
  // takes the focus to its control.
  const QString clash = uitest::MnemonicClash(Form1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  QVERIFY2(clash.isEmpty(), qPrintable(clash));
  QCOMPARE(Form1->Label2->buddy(), Form1->Memo1);
  Form1->Button2->setFocus();
  QTest::keyClick(Form1, Qt::Key_F, Qt::AltModifier);
  QCOMPARE(QApplication::focusWidget(), Form1->Edit1);
  QTest::keyClick(Form1, Qt::Key_T, Qt::AltModifier);
  QCOMPARE(ControlOf(Form1, QApplication::focusWidget()), Form1->ShellTreeView2);
  // A check box's mnemonic ticks it.
  QTest::keyClick(Form1, Qt::Key_R, Qt::AltModifier);
  QTRY_VERIFY(Form1->CheckBox5->isChecked());
  Form1->CheckBox5->setChecked(false);

  // Enter and Escape in the filter or on a check box start nothing; Enter in a list
  // starts a new line there.
  ModalAnswerer answerer;
  for (QWidget* control : {static_cast<QWidget*>(Form1->Edit1), static_cast<QWidget*>(Form1->CheckBox1)}) {
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Return);
    QTest::keyClick(control, Qt::Key_Enter);
    QTest::keyClick(control, Qt::Key_Escape);
  }
  QTest::qWait(100);
  QCOMPARE(answerer.Seen().size(), 0);
  QVERIFY(!QFileInfo::exists(OnDesktop("c.html")));
  QVERIFY(Form1->isVisible());

  Form1->Memo1->setFocus();
  QTest::keyClicks(Form1->Memo1, QStringLiteral("one"));
  QTest::keyClick(Form1->Memo1, Qt::Key_Return);
  QTest::keyClicks(Form1->Memo1, QStringLiteral("two"));
  QCOMPARE(Form1->Memo1->toPlainText(), QStringLiteral("one\ntwo"));
}

void WindowTest::resizing() {
  struct Place {
    QWidget* control;
    QRect designed;
  };
  QList<Place> places;
  for (QWidget* control : Form1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    places.append({control, control->geometry()});
  }
  auto now = [](const QWidget* control) { return control->geometry(); };
  const QRect banner = now(Form1->WB);
  const QRect keywords = now(Form1->Memo1), urls = now(Form1->Memo2);
  const QRect source = now(Form1->ShellTreeView1), destination = now(Form1->ShellTreeView2);
  const QRect start = now(Form1->Button1), filter = now(Form1->Edit1), lastBox = now(Form1->CheckBox5);

  const int dw = 327, dh = 185;
  Form1->resize(673 + dw, 615 + dh);
  QTRY_COMPARE(Form1->size(), QSize(673 + dw, 615 + dh));
  // The banner widens and keeps its height; the lists and the trees take the room.
  QCOMPARE(now(Form1->WB), QRect(banner.topLeft(), QSize(banner.width() + dw, banner.height())));
  QCOMPARE(now(Form1->Memo1).height(), keywords.height() + dh);
  QVERIFY(now(Form1->Memo1).width() > keywords.width());
  QVERIFY(now(Form1->Memo2).width() > urls.width());
  QCOMPARE(now(Form1->ShellTreeView1).height() + now(Form1->ShellTreeView2).height(),
           source.height() + destination.height() + dh);
  QVERIFY(now(Form1->ShellTreeView1).width() > source.width());
  // The trees keep to the right edge; the buttons to the lower right corner, what lies
  // under the lists to the bottom.
  QCOMPARE(Form1->width() - now(Form1->ShellTreeView2).right(), 673 - destination.right());
  QCOMPARE(now(Form1->Button1), start.translated(dw, dh));
  QCOMPARE(now(Form1->Edit1), filter.translated(0, dh));
  QCOMPARE(now(Form1->CheckBox5), lastBox.translated(0, dh));
  // Nothing shown overlaps anything it did not overlap before, and all of it lies in the
  // window.
  for (qsizetype i = 0; i < places.size(); ++i) {
    QWidget* a = places[i].control;
    if (!a->isVisible()) continue;
    QVERIFY2(Form1->rect().contains(a->geometry()), qPrintable(a->objectName()));
    for (qsizetype j = i + 1; j < places.size(); ++j) {
      QWidget* b = places[j].control;
      if (!b->isVisible() || places[i].designed.intersects(places[j].designed)) continue;
      QVERIFY2(!a->geometry().intersects(b->geometry()), qPrintable(a->objectName() + " overlaps " + b->objectName()));
    }
  }

  // Back at its first size, every control is where it was; it cannot be made smaller.
  Form1->resize(400, 300);
  QTRY_COMPARE(Form1->size(), QSize(673, 615));
  for (const Place& place : places) QCOMPARE(place.control->geometry(), place.designed);
}

void WindowTest::startUp() {
  // Both trees start on the desktop, with its folders one level open, and say so.
  for (TShellTreeView* tree : {Form1->ShellTreeView1, Form1->ShellTreeView2}) {
    const QModelIndex root = tree->Namespace()->RootIndex();
    QCOMPARE(tree->currentIndex(), root);
    QCOMPARE(tree->Path(), Desktop());
    QVERIFY(tree->isExpanded(root));
    QStringList shown;
    for (int row = 0; row < tree->model()->rowCount(root); ++row) {
      shown.append(tree->model()->index(row, 0, root).data().toString());
    }
    QCOMPARE(shown, (QStringList{"Home", "Computer", "out", "site"}));
  }
  QCOMPARE(Form1->Label1->text(), kSourceCaption + Desktop());
  QCOMPARE(Form1->Label7->text(), kDestinationCaption + Desktop());
  // The source list took the desktop and its files under the initial filter, and the
  // process now works in that folder.
  QCOMPARE(SourceFolder(Form1), Desktop());
  QCOMPARE(Names(Form1), (QStringList{"A.html", "b.htm", "c.txt", "d.txt"}));
  QCOMPARE(QDir::currentPath(), Desktop());

  // A run started at once reads the desktop and writes into it, once the user has
  // agreed to replacing A.html there.
  Form1->Memo1->setPlainText(QStringLiteral("Quillmere"));
  Form1->Memo2->setPlainText(QStringLiteral("http://example.com/q"));
  const QList<uitest::SeenBox> boxes = ClickStart(Form1, QMessageBox::Yes);
  QCOMPARE(boxes.size(), 2);
  QVERIFY2(boxes[0].text.contains(QStringLiteral("The destination is the source folder")), qPrintable(boxes[0].text));
  QCOMPARE(boxes[1].text, QStringLiteral("Operation Accomplished!"));
  for (const char* output : {"A.html", "b.html", "c.html", "d.html"}) {
    QVERIFY2(ReadFile(OnDesktop(output)).contains(">Quillmere</a>"), output);
  }
}

void WindowTest::filterEdit_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QStringList>("names");
  QTest::newRow("one mask") << "*.htm" << QStringList{"b.htm"};
  QTest::newRow("two masks, sorted together") << "*.md;*.txt" << QStringList{"c.txt", "d.txt", "notes.md"};
  QTest::newRow("emptied") << "" << QStringList{};
  QTest::newRow("a lone separator") << ";" << QStringList{};
}

void WindowTest::filterEdit() {
  QFETCH(QString, typed);
  QFETCH(QStringList, names);
  // Typed as a user types: the old text removed, then one key at a time.
  Form1->Edit1->setFocus();
  Form1->Edit1->selectAll();
  QTest::keyClick(Form1->Edit1, Qt::Key_Backspace);
  QTest::keyClicks(Form1->Edit1, typed);
  QCOMPARE(Form1->Edit1->text(), typed);
  QCOMPARE(QString::fromStdString(Form1->FileListBox1->List().Mask()), typed);
  QCOMPARE(Names(Form1), names);
  QCOMPARE(SourceFolder(Form1), Desktop());
}

void WindowTest::treeSelection() {
  TShellTreeView* source = Form1->ShellTreeView1;
  TShellTreeView* destination = Form1->ShellTreeView2;
  const QModelIndex root = source->Namespace()->RootIndex();

  // A click on a folder of the source tree: its label and the source list follow.
  ClickNode(source, Child(source, root, "site"));
  QCOMPARE(source->Path(), OnDesktop("site"));
  QCOMPARE(Form1->Label1->text(), kSourceCaption + OnDesktop("site"));
  QCOMPARE(SourceFolder(Form1), OnDesktop("site"));
  QCOMPARE(Names(Form1), QStringList{"page.htm"});
  QCOMPARE(Form1->Label7->text(), kDestinationCaption + Desktop());

  // The destination tree changes only its own label.
  ClickNode(destination, Child(destination, destination->Namespace()->RootIndex(), "out"));
  QCOMPARE(Form1->Label7->text(), kDestinationCaption + OnDesktop("out"));
  QCOMPARE(Form1->Label1->text(), kSourceCaption + OnDesktop("site"));
  QCOMPARE(SourceFolder(Form1), OnDesktop("site"));

  // A change made by the program raises the event as well; the virtual folders stand for
  // real ones.
  source->setCurrentIndex(Child(source, root, "Computer"));
  QCOMPARE(Form1->Label1->text(), kSourceCaption + "/");
  QCOMPARE(SourceFolder(Form1), QStringLiteral("/"));
  source->setCurrentIndex(Child(source, root, "Home"));
  QCOMPARE(Form1->Label1->text(), kSourceCaption + HomeFolder());
  QCOMPARE(SourceFolder(Form1), HomeFolder());

  // Below the virtual folders lie ordinary ones, hidden ones left out.
  QDir(HomeFolder()).mkdir(QStringLiteral(".hidden"));
  QDir(HomeFolder()).mkdir(QStringLiteral("visible"));
  const QModelIndex homeNode = Child(source, root, "Home");
  source->expand(homeNode);
  QVERIFY(Child(source, homeNode, "Desktop").isValid());
  QVERIFY(Child(source, homeNode, "visible").isValid());
  QVERIFY(!Child(source, homeNode, ".hidden").isValid());
  QVERIFY(!Child(source, Child(source, homeNode, "Desktop"), "notes.md").isValid());
  QDir(HomeFolder()).rmdir(QStringLiteral(".hidden"));
  QDir(HomeFolder()).rmdir(QStringLiteral("visible"));
}

void WindowTest::rightClickSelects_data() {
  QTest::addColumn<bool>("sourceTree");
  QTest::newRow("source tree") << true;
  QTest::newRow("destination tree") << false;
}

void WindowTest::rightClickSelects() {
  QFETCH(bool, sourceTree);
  TShellTreeView* tree = sourceTree ? Form1->ShellTreeView1 : Form1->ShellTreeView2;
  const QModelIndex site = Child(tree, tree->Namespace()->RootIndex(), "site");

  ModalAnswerer answerer;  // closes the context menu, should one open
  ClickNode(tree, site, Qt::RightButton);
  QCOMPARE(tree->currentIndex(), QModelIndex(site));
  if (sourceTree) {
    QCOMPARE(Form1->Label1->text(), kSourceCaption + OnDesktop("site"));
    QCOMPARE(SourceFolder(Form1), OnDesktop("site"));
  } else {
    QCOMPARE(Form1->Label7->text(), kDestinationCaption + OnDesktop("site"));
    QCOMPARE(SourceFolder(Form1), Desktop());
  }

  // The context menu of the folder offers at least opening and renaming it.
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, tree->visualRect(site).center(),
                              tree->viewport()->mapToGlobal(tree->visualRect(site).center()));
  QApplication::sendEvent(tree->viewport(), &menuEvent);
  QVERIFY(!answerer.Menus().isEmpty());
  QVERIFY(answerer.Menus().last().contains("Open"));
  QVERIFY(answerer.Menus().last().contains("Rename"));
}

void WindowTest::refusedSourceFolder() {
  TShellTreeView* tree = Form1->ShellTreeView1;
  const QModelIndex site = Child(tree, tree->Namespace()->RootIndex(), "site");
  const QStringList namesBefore = Names(Form1);
  // The tree does not notice that the folder went away; the list refuses it.
  QVERIFY(QDir(OnDesktop("site")).removeRecursively());

  ModalAnswerer answerer;
  ClickNode(tree, site);
  QCOMPARE(answerer.Seen().size(), 1);
  const uitest::SeenBox box = answerer.Seen().first();
  QCOMPARE(box.title, QStringLiteral("Quillmere"));
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.text, QStringLiteral("File not found."));
  QCOMPARE(box.buttons, 1);
  // The label shows the refused folder; the list keeps its folder and names.
  QCOMPARE(Form1->Label1->text(), kSourceCaption + OnDesktop("site"));
  QCOMPARE(SourceFolder(Form1), Desktop());
  QCOMPARE(Names(Form1), namesBefore);
  // The program goes on: the next selection works.
  ClickNode(tree, Child(tree, tree->Namespace()->RootIndex(), "out"));
  QCOMPARE(SourceFolder(Form1), OnDesktop("out"));
}

void WindowTest::renameInPlace_data() {
  QTest::addColumn<QString>("newName");
  QTest::addColumn<QString>("error");  // empty: the rename succeeds
  QTest::newRow("new name") << "pages" << "";
  QTest::newRow("name of an existing folder") << "out" << "I/O error 17.";
  QTest::newRow("name with a slash") << "out/site" << "Invalid filename.";
}

void WindowTest::renameInPlace() {
  QFETCH(QString, newName);
  QFETCH(QString, error);
  TShellTreeView* tree = Form1->ShellTreeView1;
  const QModelIndex root = tree->Namespace()->RootIndex();
  ClickNode(tree, Child(tree, root, "site"));
  QCOMPARE(SourceFolder(Form1), OnDesktop("site"));

  QTest::keyClick(tree, Qt::Key_F2);
  QLineEdit* editor = tree->viewport()->findChild<QLineEdit*>();
  QVERIFY(editor);
  editor->selectAll();
  QTest::keyClicks(editor, newName);
  ModalAnswerer answerer;
  QTest::keyClick(editor, Qt::Key_Return);

  // The editor hands its text over from the event loop.
  if (error.isEmpty()) {
    QTRY_VERIFY(!QFileInfo::exists(OnDesktop("site")));
    QCOMPARE(answerer.Seen().size(), 0);
    QCOMPARE(ReadFile(OnDesktop(newName + "/page.htm")), kPage);
    // The selected folder has a new path, and the label and the list follow it.
    QCOMPARE(tree->currentIndex().data().toString(), newName);
    QCOMPARE(tree->Path(), OnDesktop(newName));
    QCOMPARE(Form1->Label1->text(), kSourceCaption + OnDesktop(newName));
    QCOMPARE(SourceFolder(Form1), OnDesktop(newName));
    // Still in order among its siblings.
    QCOMPARE(Child(tree, root, newName).row(), 3);
    QCOMPARE(Child(tree, root, "out").row(), 2);
  } else {
    QTRY_COMPARE(answerer.Seen().size(), 1);
    QCOMPARE(answerer.Seen().first().text, error);
    QCOMPARE(answerer.Seen().first().icon, QMessageBox::Critical);
    QCOMPARE(FolderEntries(Desktop()),
             (QStringList{"A.html", "b.htm", "c.txt", "d.txt", "notes.md", "out", "site"}));
    QCOMPARE(FolderEntries(OnDesktop("out")), QStringList{});
    QCOMPARE(SourceFolder(Form1), OnDesktop("site"));
  }
}

void WindowTest::newFolderAndOpen() {
  TShellTreeView* tree = Form1->ShellTreeView2;
  const QModelIndex out = Child(tree, tree->Namespace()->RootIndex(), "site");
  // Picks `entry` from the next context menu of "site" once it is up.
  auto fromMenu = [&](const QString& entry) {
    QTimer hand;
    hand.setInterval(20);
    QObject::connect(&hand, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      hand.stop();
      for (QAction* action : menu->actions()) {
        if (action->text() == entry) action->trigger();
      }
      menu->close();
    });
    hand.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, tree->visualRect(out).center(),
                            tree->viewport()->mapToGlobal(tree->visualRect(out).center()));
    QApplication::sendEvent(tree->viewport(), &event);
  };

  // "New folder" makes it on disk, twice under two names, selects the new one and opens
  // it for naming.
  fromMenu(QStringLiteral("New folder"));
  QVERIFY(QFileInfo(OnDesktop("site/New folder")).isDir());
  QCOMPARE(tree->Path(), OnDesktop("site/New folder"));
  QCOMPARE(Form1->Label7->text(), kDestinationCaption + OnDesktop("site/New folder"));
  QLineEdit* editor = tree->viewport()->findChild<QLineEdit*>();
  QVERIFY(editor);
  QTest::keyClick(editor, Qt::Key_Escape);
  tree->setCurrentIndex(out);
  fromMenu(QStringLiteral("New folder"));
  QCOMPARE(FolderEntries(OnDesktop("site")), (QStringList{"New folder", "New folder 2", "page.htm"}));
  QCOMPARE(tree->Path(), OnDesktop("site/New folder 2"));
  QStringList shown;
  for (int row = 0; row < tree->model()->rowCount(out); ++row) shown.append(tree->model()->index(row, 0, out).data().toString());
  QCOMPARE(shown, (QStringList{"New folder", "New folder 2"}));

  // An error box seen while `act` runs: its icon and text (a modal hand, since a box
  // answerer would close the context menu too).
  auto errorBox = [](const std::function<void()>& act) {
    QPair<QMessageBox::Icon, QString> seen{QMessageBox::NoIcon, QString()};
    uitest::ModalHand hand([&](QWidget* modal) {
      if (auto* box = qobject_cast<QMessageBox*>(modal)) seen = {box->icon(), box->text()};
    });
    act();
    return seen;
  };

  // "New folder" where the file system refuses: the error box, nothing made.
  tree->setCurrentIndex(out);
  QVERIFY(QFile::setPermissions(OnDesktop("site"), QFile::ReadOwner | QFile::ExeOwner));
  if (::geteuid() != 0) {
    const auto refused = errorBox([&] { fromMenu(QStringLiteral("New folder")); });
    QCOMPARE(refused.first, QMessageBox::Critical);
    QCOMPARE(FolderEntries(OnDesktop("site")).size(), 3);
  }
  QFile::setPermissions(OnDesktop("site"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  // "Open" with nothing to open a folder with: the error box says so.
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", HomeFolder().toUtf8() + "/no-programs");
  const auto box = errorBox([&] { fromMenu(QStringLiteral("Open")); });
  qputenv("PATH", path);
  QCOMPARE(box.first, QMessageBox::Critical);
  QVERIFY2(box.second.startsWith(QStringLiteral("No program could be started to open ") + OnDesktop("site")),
           qPrintable(box.second));
}

void WindowTest::longFill() {
  for (int i = 0; i < 150; ++i) {
    WriteFile(OnDesktop(QStringLiteral("site/p%1.htm").arg(i, 3, 10, QLatin1Char('0'))), "x\r\n");
  }
  TShellTreeView* tree = Form1->ShellTreeView1;
  ClickNode(tree, Child(tree, tree->Namespace()->RootIndex(), "site"));
  QCOMPARE(Names(Form1).size(), 151);
  // The busy pointer of the long fill is gone again.
  QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void WindowTest::runWritesOutputs() {
  TShellTreeView* destination = Form1->ShellTreeView2;
  ClickNode(destination, Child(destination, destination->Namespace()->RootIndex(), "out"));
  // The second keyword holds a non-breaking space, which must reach the run unchanged.
  Form1->Memo1->setPlainText(QStringLiteral("Quillmere\nquill\u00A0mere"));
  Form1->Memo2->setPlainText(QStringLiteral("http://example.com/q"));
  WriteFile(OnDesktop("c.txt"), "<body>\r\n<p>Quillmere and quill\xC2\xA0mere</p>\r\n</body>\r\n");
  const QStringList before = Snapshot(Form1);

  // The desktop's sub-folder site/ holds pages too, which a run of its top folder leaves
  // out: the question says so first.
  const QList<uitest::SeenBox> seen = ClickStart(Form1, QMessageBox::Yes);
  QCOMPARE(seen.size(), 2);
  QVERIFY2(seen[0].text.contains(QStringLiteral("the filter but will not be converted: site/.")),
           qPrintable(seen[0].text));
  const QList<uitest::SeenBox> boxes = seen.mid(1);
  QCOMPARE(boxes[0].title, QStringLiteral("Quillmere"));
  QCOMPARE(boxes[0].text, QStringLiteral("Operation Accomplished!"));
  QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);
  QCOMPARE(boxes[0].buttons, 1);
  QVERIFY(boxes[0].okIsDefault);
  QVERIFY(boxes[0].okIsEscape);

  QCOMPARE(FolderEntries(OnDesktop("out")), (QStringList{"A.html", "b.html", "c.html", "d.html"}));
  const QByteArray c = ReadFile(OnDesktop("out/c.html"));
  QVERIFY2(c.contains("href=http://example.com/q>Quillmere</a>"), c.constData());
  QVERIFY2(c.contains("href=http://example.com/q>quill\xC2\xA0mere</a>"), c.constData());
  // The window is as it was, and the list was not read again (the new outputs are not in
  // it); a second run can start at once, and asks first since it replaces the outputs.
  QCOMPARE(Snapshot(Form1), before);
  const QList<uitest::SeenBox> again = ClickStart(Form1, QMessageBox::Yes);
  QCOMPARE(again.size(), 2);
  QVERIFY2(again[0].text.contains(QStringLiteral("4 files in the destination already exist")), qPrintable(again[0].text));
  QCOMPARE(again[1].text, QStringLiteral("Operation Accomplished!"));
}

void WindowTest::runOptions_data() {
  QTest::addColumn<QString>("toggled");  // the check box clicked before the run
  QTest::addColumn<QString>("output");
  QTest::addColumn<bool>("target");
  QTest::addColumn<bool>("status");
  QTest::addColumn<bool>("headLinked");
  QTest::addColumn<bool>("lineBreaks");
  QTest::newRow("defaults") << "" << "b.html" << true << true << false << false;
  QTest::newRow("CheckBox1 cleared") << "CheckBox1" << "b.htm" << true << true << false << false;
  QTest::newRow("CheckBox2 cleared") << "CheckBox2" << "b.html" << false << true << false << false;
  QTest::newRow("CheckBox3 cleared") << "CheckBox3" << "b.html" << true << false << false << false;
  QTest::newRow("CheckBox4 cleared") << "CheckBox4" << "b.html" << true << true << true << false;
  QTest::newRow("CheckBox5 ticked") << "CheckBox5" << "b.html" << true << true << false << true;
}

void WindowTest::runOptions() {
  QFETCH(QString, toggled);
  QFETCH(QString, output);
  QFETCH(bool, target);
  QFETCH(bool, status);
  QFETCH(bool, headLinked);
  QFETCH(bool, lineBreaks);

  QVERIFY(QFile::remove(OnDesktop("site/page.htm")));
  WriteFile(OnDesktop("site/b.htm"),
            "<html><head><title>Quillmere</title></head>\r\n<body>\r\n<p>Quillmere</p>\r\n</body></html>\r\n");
  TShellTreeView* source = Form1->ShellTreeView1;
  TShellTreeView* destination = Form1->ShellTreeView2;
  ClickNode(source, Child(source, source->Namespace()->RootIndex(), "site"));
  ClickNode(destination, Child(destination, destination->Namespace()->RootIndex(), "out"));
  Form1->Memo1->setPlainText(QStringLiteral("Quillmere\n"));
  Form1->Memo2->setPlainText(QStringLiteral("http://example.com/q\n"));
  if (!toggled.isEmpty()) {
    auto* box = Form1->findChild<QCheckBox*>(toggled);
    const bool was = box->isChecked();
    Toggle(box);
    QCOMPARE(box->isChecked(), !was);
  }

  QCOMPARE(ClickStart(Form1).size(), 1);
  QCOMPARE(FolderEntries(OnDesktop("out")), QStringList{output});
  const QByteArray text = ReadFile(OnDesktop("out/" + output));
  const QList<QByteArray> lines = text.split('\n');
  QCOMPARE(text.contains("target=_blank"), target);
  QCOMPARE(text.contains("onMouseOver="), status);
  QCOMPARE(lines[0].contains("<a "), headLinked);
  QVERIFY2(lines[2].contains(">Quillmere</a>"), text.constData());
  QCOMPARE(text.contains("<BR>\r\n"), lineBreaks);
}

void WindowTest::runFailure() {
  TShellTreeView* destination = Form1->ShellTreeView2;
  ClickNode(destination, Child(destination, destination->Namespace()->RootIndex(), "out"));
  Form1->Memo1->setPlainText(QStringLiteral("Quillmere"));
  Form1->Memo2->setPlainText(QStringLiteral("http://example.com/q"));
  // A listed source goes away after the list was read: the checks cannot see it (a
  // missing destination they do see; RunWindowTest's checksBeforeARun).
  QVERIFY(QFile::remove(OnDesktop("c.txt")));
  const QStringList before = Snapshot(Form1);

  // (After the question about the pages in site/, answered yes.)
  const QList<uitest::SeenBox> boxes = ClickStart(Form1, QMessageBox::Yes).mid(1);
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes[0].title, QStringLiteral("Quillmere"));
  QCOMPARE(boxes[0].icon, QMessageBox::Critical);
  QCOMPARE(boxes[0].text, QStringLiteral("File not found."));
  QCOMPARE(boxes[0].informativeText, QStringLiteral("While reading ") + OnDesktop("c.txt") + QLatin1Char('.'));
  QCOMPARE(boxes[0].buttons, 1);
  QCOMPARE(Snapshot(Form1), before);

  // The program carries on: with the file back, the same settings run to the end.
  WriteFile(OnDesktop("c.txt"), "<body>\r\n<p>Quillmere c</p>\r\n</body>\r\n");
  const QList<uitest::SeenBox> again = ClickStart(Form1, QMessageBox::Yes);  // two outputs exist
  QCOMPARE(again.last().text, QStringLiteral("Operation Accomplished!"));
  QCOMPARE(FolderEntries(OnDesktop("out")).size(), 4);
}

void WindowTest::help() {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "openUrl");
  ModalAnswerer answerer;
  QTest::mouseClick(Form1->Button2, Qt::LeftButton);
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  QCOMPARE(catcher.urls, QList<QUrl>{QUrl(Form1->HelpAddress())});
  QVERIFY(Form1->HelpAddress().startsWith(QStringLiteral("http://127.0.0.1:")));
  QVERIFY(Form1->HelpAddress().endsWith(QStringLiteral("/help/index.html")));
  QCOMPARE(answerer.Seen().size(), 0);
}

void WindowTest::webViewAsRoot_data() {
  QTest::addColumn<bool>("root");
  QTest::addColumn<bool>("variableSet");
  QTest::addColumn<QByteArray>("flags");
  QTest::addColumn<bool>("refused");
  QTest::newRow("an ordinary user") << false << false << QByteArray() << false;
  QTest::newRow("root with the variable") << true << true << QByteArray() << false;
  QTest::newRow("root with the variable set empty") << true << true << QByteArray("") << false;
  QTest::newRow("root with --no-sandbox") << true << false << QByteArray("--disable-gpu --no-sandbox") << false;
  QTest::newRow("root without either") << true << false << QByteArray("--disable-gpu") << true;
}

void WindowTest::webViewAsRoot() {
  QFETCH(bool, root);
  QFETCH(bool, variableSet);
  QFETCH(QByteArray, flags);
  QFETCH(bool, refused);
  const QString problem = WebViewSandboxProblem(root, variableSet, flags);
  QCOMPARE(!problem.isEmpty(), refused);
  // The box names the cause and the way out.
  if (refused) {
    QVERIFY2(problem.contains(QStringLiteral("as root")), qPrintable(problem));
    QVERIFY2(problem.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1")), qPrintable(problem));
  }
}

void WindowTest::bannerFromSite() {
  uitest::LoopbackWebServer site(
      "<html><head><title>Banner from the site</title></head><body>ad</body></html>");
  TForm1 window(nullptr, site.Host());
  window.show();
  QTRY_COMPARE_WITH_TIMEOUT(window.WB->title(), QStringLiteral("Banner from the site"), 20000);
  QVERIFY(!site.Paths().isEmpty());
  QCOMPARE(site.Paths().first(), QStringLiteral("/ad/index.html"));
  QCOMPARE(window.WB->url(), QUrl(window.BannerAddress()));
  QVERIFY(!window.WB->ShowsLocalBanner());
}

void WindowTest::bannerRefused() {
  // The fixture's window points at a host that refuses.
  QTRY_VERIFY_WITH_TIMEOUT(Form1->WB->ShowsLocalBanner(), 20000);
  QTRY_COMPARE_WITH_TIMEOUT(Form1->WB->title(), QStringLiteral("Quillmere"), 20000);
  QCOMPARE(Form1->WB->url().scheme(), QStringLiteral("qrc"));
}

void WindowTest::bannerSilent() {
  QTRY_VERIFY_WITH_TIMEOUT(Form1->WB->ShowsLocalBanner(), 20000);
  // A host that takes the request and never answers: the load is given up after the
  // timeout (shortened here) and the local banner comes back.
  uitest::LoopbackWebServer silent("", true);
  QSignalSpy shown(Form1->WB, &TWebBrowser::LocalBannerShown);
  Form1->WB->SetLoadTimeout(1000);
  const QString address = QStringLiteral("http://") + silent.Host() + QStringLiteral("/ad/index.html");
  Form1->WB->Navigate(address);
  QVERIFY(!Form1->WB->ShowsLocalBanner());
  QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 20000);
  QCOMPARE(shown.first().first().toUrl(), QUrl(address));
  QVERIFY(silent.Paths().contains(QStringLiteral("/ad/index.html")));
  QVERIFY(Form1->WB->ShowsLocalBanner());
  QTRY_COMPARE_WITH_TIMEOUT(Form1->WB->title(), QStringLiteral("Quillmere"), 20000);
}

void WindowTest::bannerNeverShowsLocalFiles() {
  QTRY_VERIFY_WITH_TIMEOUT(Form1->WB->ShowsLocalBanner(), 20000);
  QVERIFY(Form1->WB->page()->profile()->isOffTheRecord());  // nothing of the site is kept on disk
  const QString secret = QDir::home().filePath(QStringLiteral("secret.html"));
  QFile file(secret);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("<html><head><title>Local secret</title></head><body>secret</body></html>");
  file.close();
  for (const QString& address : {QUrl::fromLocalFile(secret).toString(),
                                 QStringLiteral("data:text/html,<title>Local secret</title>")}) {
    Form1->WB->Navigate(address);
    QTest::qWait(1500);
    QVERIFY2(Form1->WB->title() != QStringLiteral("Local secret"), qPrintable(address));
    QVERIFY2(Form1->WB->url().scheme() != QStringLiteral("file"), qPrintable(address));
  }
}

int main(int argc, char** argv) { return uitest::RunWindowTests<WindowTest>(argc, argv); }

#include "WindowTest.moc"