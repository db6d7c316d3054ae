#include "Unit1.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QUrl>

#include <functional>
#include <initializer_list>
#include <memory>

#include "AnchoredLayout.h"
#include "FormControls.h"
#include "HelpWindow.h"
#include "LinkOptionsDialog.h"
#include "ListsFile.h"
#include "MessageBoxes.h"
#include "TApplication.h"
#include "TFileListBox.h"
#include "TShellTreeView.h"
#include "TSkinCaption.h"
#include "TSkinData.h"
#include "TWebBrowser.h"
#include "WindowReview.h"
#include "WindowRun.h"
#include "engine/ConversionJob.h"
#include "engine/ListLines.h"
#include "sources/SourceTree.h"

TForm1* Form1 = nullptr;

QString DefaultWebHost() { return QStringLiteral(QUILLMERE_WEB_HOST); }

namespace {

// QUILLMERE_WEB_HOST's default (ui/CMakeLists.txt): a name that never resolves, so a
// build that keeps it has no maker's site to show help from.
const QString kPlaceholderWebHost = QStringLiteral("www.quillmere.example");

const QString kSourceCaption = QStringLiteral("HTML file folder: ");
const QString kDestinationCaption = QStringLiteral("Destination folder: ");

QPlainTextEdit* NewMemo(QWidget* form, const char* name, const QRect& bounds) {
  auto* memo = new QPlainTextEdit(form);
  memo->setObjectName(QLatin1String(name));
  memo->setGeometry(bounds);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab leaves the list, as it leaves every other control; Enter starts a new line.
  memo->setTabChangesFocus(true);
  return memo;
}

TShellTreeView* NewTree(QWidget* form, const char* name, const QRect& bounds) {
  auto* tree = new TShellTreeView(form);
  tree->setObjectName(QLatin1String(name));
  tree->setGeometry(bounds);
  return tree;
}

// The text of a list exactly as typed, as UTF-8 bytes with "\n" between lines.
// (QTextDocument::toPlainText would turn non-breaking spaces into blanks.)
std::string MemoText(const QPlainTextEdit* memo) {
  QString text = memo->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return text.toStdString();
}

std::string FileSystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

TForm1::TForm1(QWidget* parent, const QString& webHost) : QWidget(parent), webHost_(webHost) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Quillmere"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/quillmere-48.png")));
  // Starts at the size it is laid out at and may grow from there (the lists and trees take
  // the room); smaller would cover controls.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  resize(673, 615);
  setMinimumSize(673, 615);
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  setFont(WindowFont());

  // Created in this order, so later ones lie on top where they overlap.
  Label1 = NewLabel(this, "Label1", 280, 499, kSourceCaption);
  Label2 = NewLabel(this, "Label2", 8, 104, QStringLiteral("&Keywords :"));
  Label3 = NewLabel(this, "Label3", 152, 104, QStringLiteral("&URLs :"));
  Label4 = NewLabel(this, "Label4", 8, 501, QStringLiteral("File &Filter :"));
  Label5 = NewLabel(this, "Label5", 360, 284, QStringLiteral("Des&tination Directory:"));
  Label6 = NewLabel(this, "Label6", 360, 104, QStringLiteral("Source &Directory:"));
  Label7 = NewLabel(this, "Label7", 280, 523, kDestinationCaption);
  Memo1 = NewMemo(this, "Memo1", QRect(8, 120, 137, 369));
  Memo2 = NewMemo(this, "Memo2", QRect(152, 120, 201, 369));
  ShellTreeView1 = NewTree(this, "ShellTreeView1", QRect(360, 120, 313, 161));
  Button1 = NewButton(this, "Button1", QRect(440, 568, 139, 25), QStringLiteral("&Start Conversion"));
  FileListBox1 = new TFileListBox(this);
  FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
  FileListBox1->setGeometry(224, 296, 145, 97);
  Edit1 = new QLineEdit(QString::fromLatin1(quillmere::SourceFileList::kDefaultMask), this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(76, 498, 181, 24);
  CheckBox1 = NewCheckBox(this, "CheckBox1", QRect(8, 528, 249, 17),
                          QStringLiteral("&Convert files to HTML"), true);
  ShellTreeView2 = NewTree(this, "ShellTreeView2", QRect(360, 304, 313, 185));
  CheckBox2 = NewCheckBox(this, "CheckBox2", QRect(8, 544, 249, 17),
                          QStringLiteral("Open in a &new window"), true);
  CheckBox3 = NewCheckBox(this, "CheckBox3", QRect(8, 560, 249, 17),
                          QStringLiteral("Hide link on status &bar"), true);
  CheckBox4 = NewCheckBox(this, "CheckBox4", QRect(8, 576, 249, 17),
                          QStringLiteral("Only with in bod&y tag"), true);
  CheckBox5 = NewCheckBox(this, "CheckBox5", QRect(8, 592, 257, 17),
                          QStringLiteral("Insert line b&reaks"), false);
  Button2 = NewButton(this, "Button2", QRect(584, 568, 75, 23), QStringLiteral("&Help"));
  WB = new TWebBrowser(this);
  WB->setObjectName(QStringLiteral("WB"));
  WB->setGeometry(8, 8, 657, 97);
  WB->setFocusPolicy(Qt::StrongFocus);
  SkinData = new TSkinData(this);
  SkinData->setObjectName(QStringLiteral("SkinData"));
  SkinCaption = new TSkinCaption(this);
  SkinCaption->setObjectName(QStringLiteral("SkinCaption"));
  // In the free space left of "Start Conversion", as high as it and as far from it as
  // "Help" is.
  Button3 = NewButton(this, "Button3", QRect(347, 568, 88, 25), QStringLiteral("&Options..."));

  // A label's mnemonic takes the focus to the control under it.
  Label2->setBuddy(Memo1);
  Label3->setBuddy(Memo2);
  Label4->setBuddy(Edit1);
  Label5->setBuddy(ShellTreeView2);
  Label6->setBuddy(ShellTreeView1);
  // With a buddy the "&" is no longer shown, so the labels fit their text anew.
  for (QLabel* label : {Label2, Label3, Label4, Label5, Label6}) label->adjustSize();

  // Tab reads the window as it is laid out: the lists and the trees left to right and
  // top to bottom, then the filter and the options below the lists, then the buttons,
  // the banner last. The hidden file list box takes no focus, so the chain skips it.
  QWidget* tabOrder[] = {Memo1,     Memo2,     ShellTreeView1, ShellTreeView2, Edit1,   CheckBox1, CheckBox2,
                         CheckBox3, CheckBox4, CheckBox5,      Button3,        Button1, Button2,   WB};
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

  // A larger window gives its width to the lists (a quarter each) and the trees (half),
  // its height to the lists and the trees (half each); the banner keeps its height, what
  // lies below the lists moves down, the buttons keep to the right edge.
  layout_ = std::make_unique<AnchoredLayout>(this);
  layout_->Add(WB, {0, 0, 1, 0});
  layout_->Add(Label3, {0.25, 0, 0, 0});
  layout_->Add(Memo1, {0, 0, 0.25, 1});
  layout_->Add(Memo2, {0.25, 0, 0.25, 1});
  layout_->Add(Label6, {0.5, 0, 0, 0});
  layout_->Add(ShellTreeView1, {0.5, 0, 0.5, 0.5});
  layout_->Add(Label5, {0.5, 0.5, 0, 0});
  layout_->Add(ShellTreeView2, {0.5, 0.5, 0.5, 0.5});
  for (QWidget* below : std::initializer_list<QWidget*>{Label4, Edit1, CheckBox1, CheckBox2, CheckBox3, CheckBox4,
                                                        CheckBox5, Label1, Label7}) {
    layout_->Add(below, {0, 1, 0, 0});
  }
  for (QWidget* button : std::initializer_list<QWidget*>{Button3, Button1, Button2}) layout_->Add(button, {1, 1, 0, 0});

  connect(ShellTreeView1, &TShellTreeView::Change, this, &TForm1::ShellTreeView1Change);
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(Edit1); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
  connect(ShellTreeView2, &TShellTreeView::Change, this, &TForm1::ShellTreeView2Change);
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(Button3); });

  // Finishing, in creation order. A failing step is shown like a handler's failure and
  // the window is built all the same.
  TApplication* app = Application();
  auto finish = [app](const std::function<void()>& step) {
    if (app) {
      app->Guarded(step);
    } else {
      step();
    }
  };
  finish([this] { ShellTreeView1->Loaded(); });
  finish([this] { ShellTreeView2->Loaded(); });
  finish([this] { SkinData->Loaded(); });
  finish([this] { SkinCaption->Loaded(); });
  finish([this] { FormCreate(this); });

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    screen->availableGeometry()));
  }
}

QString TForm1::BannerAddress() const {
  return QStringLiteral("http://") + webHost_ + QStringLiteral("/ad/index.html");
}

QString TForm1::HelpAddress() const {
  return QStringLiteral("http://") + webHost_ + QStringLiteral("/help/index.html");
}

void TForm1::ShellTreeView1Change(QObject*, const QModelIndex&) {
  // The label first: when the list refuses the folder, the label shows it all the same.
  SetCaption(Label1, kSourceCaption + ShellTreeView1->Path());
  FileListBox1->List().ApplyFolderPath(FileSystemPath(ShellTreeView1->Path()));
}

void TForm1::Edit1Change(QObject*) {
  FileListBox1->List().SetMask(FileSystemPath(Edit1->text()));
}

void TForm1::Button1Click(QObject*) {
  // The run happens before the handler returns, on a thread of its own: the window keeps
  // painting but takes no input meanwhile, and the job is a copy, so nothing changes
  // under it.
  RunConversion(BuildJob());
}

quillmere::ConversionJob TForm1::BuildJob() const {
  const quillmere::SourceFileList& list = FileListBox1->List();
  quillmere::ConversionJob job;
  job.sourceFolder = list.Folder();
  job.fileNames = list.Names();
  job.destinationFolder = FileSystemPath(ShellTreeView2->Path());
  job.keywords = quillmere::ListLines(MemoText(Memo1));
  job.urls = quillmere::ListLines(MemoText(Memo2));
  // The mode and the clean settings from "Link options", the five switches from the
  // check boxes.
  job.options = WithSwitches(linkOptions_);
  // A list prepared once loads from the cache the next time; any trouble with the cache
  // folder only costs the time of compiling it.
  job.matcherCacheFolder = quillmere::DefaultMatcherCacheFolder();
  // The list box shows the top folder; a tree run, or one that copies the other files,
  // reads the tree when it starts.
  if (job.options.recursive || job.options.copyOthers) quillmere::ListJobFiles(job, list.Mask());
  return job;
}

void TForm1::RunConversion(const quillmere::ConversionJob& job) {
  if (reviewLinks_ && job.options.mode == quillmere::LinkingMode::kClean) {
    ReviewInWindow(this, job, FileSystemPath(Edit1->text()));
    return;
  }
  RunInWindow(this, job, FileSystemPath(Edit1->text()));
}

void TForm1::ShellTreeView2Change(QObject*, const QModelIndex&) {
  SetCaption(Label7, kDestinationCaption + ShellTreeView2->Path());
}

void TForm1::Button2Click(QObject*) {
  // The maker's help page when the build has a site and a browser starts; the program's
  // own help otherwise, which needs neither.
  if (webHost_ == kPlaceholderWebHost || !QDesktopServices::openUrl(QUrl(HelpAddress()))) ShowHelpWindow(this);
}

void TForm1::Button3Click(QObject*) {
  LinkOptionsDialog dialog(linkOptions_, this);
  dialog.ReviewLinks->setChecked(reviewLinks_);
  connect(&dialog, &LinkOptionsDialog::SaveListsRequested, this, [this, &dialog] {
    const QString path = AskListsFile(&dialog, true);
    if (path.isEmpty()) return;
    // The settings as the dialog shows them: what is saved is what the user sees.
    SaveListsFile(path, {QString::fromStdString(MemoText(Memo1)), QString::fromStdString(MemoText(Memo2)),
                         WithSwitches(dialog.Options()), dialog.ReviewLinks->isChecked()});
  });
  connect(&dialog, &LinkOptionsDialog::LoadListsRequested, this, [this, &dialog] {
    const QString path = AskListsFile(&dialog, false);
    if (path.isEmpty()) return;
    // Read whole before anything changes, so a bad file changes nothing.
    const WindowLists lists = LoadListsFile(path, WithSwitches(linkOptions_), reviewLinks_);
    Memo1->setPlainText(lists.keywords);
    Memo2->setPlainText(lists.urls);
    CheckBox1->setChecked(lists.options.convertToHtml);
    CheckBox2->setChecked(lists.options.openInNewWindow);
    CheckBox3->setChecked(lists.options.hideStatusLink);
    CheckBox4->setChecked(lists.options.onlyWithinBody);
    CheckBox5->setChecked(lists.options.insertLineBreaks);
    // Loaded settings are in force at once, as if confirmed with OK.
    dialog.ShowOptions(lists.options);
    dialog.ReviewLinks->setChecked(lists.reviewLinks);
    dialog.accept();
  });
  const int result = dialog.exec();
  if (result == QDialog::Accepted) {
    linkOptions_ = dialog.Options();
    reviewLinks_ = dialog.ReviewLinks->isChecked();
  }
  if (result == LinkOptionsDialog::kUnlink) RunUnlink();
}

quillmere::ConversionOptions TForm1::WithSwitches(quillmere::ConversionOptions options) const {
  options.convertToHtml = CheckBox1->isChecked();
  options.openInNewWindow = CheckBox2->isChecked();
  options.hideStatusLink = CheckBox3->isChecked();
  options.onlyWithinBody = CheckBox4->isChecked();
  options.insertLineBreaks = CheckBox5->isChecked();
  return options;
}

void TForm1::RunUnlink() {
  quillmere::ConversionJob job = BuildJob();
  job.options.mode = quillmere::LinkingMode::kUnlink;
  // Taking the links out gives each page back as it was, under the name it has: a page
  // the clean run named ".html" is one already, and any other keeps its own name.
  job.options.convertToHtml = false;
  RunConversion(job);
}

QString TForm1::AskListsFile(QWidget* parent, bool save) {
  QFileDialog dialog(parent, save ? QStringLiteral("Save lists") : QStringLiteral("Load lists"));
  dialog.setObjectName(QStringLiteral("ListsFileDialog"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters({QStringLiteral("Quillmere lists (*.json)"), QStringLiteral("All files (*)")});
  dialog.setDefaultSuffix(QStringLiteral("json"));
  dialog.setDirectory(QDir::homePath());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

TForm1::~TForm1() = default;

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (layout_) layout_->Apply();
}

void TForm1::FormCreate(QObject*) { WB->Navigate(BannerAddress()); }

