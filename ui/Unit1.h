#pragma once
// The main window: keyword and URL lists, source and destination folder trees, file
// filter, five options, the "Link options" dialog, banner strip, and the handlers that
// turn them into a conversion run. All of the program's state lives in these controls
// and the dialog's last confirmed settings; nothing is saved unless the user saves the
// lists. It starts at the size it is laid out at and may be made larger.

#include <QString>
#include <QWidget>

#include <memory>

#include "engine/ConversionJob.h"
#include "engine/ConversionOptions.h"

class AnchoredLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class TFileListBox;
class TShellTreeView;
class TSkinCaption;
class TSkinData;
class TWebBrowser;

// The maker's web site ("host" or "host:port"), fixed when the program is built.
QString DefaultWebHost();

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Builds the window and everything it shows at start: both trees select the desktop
  // (their change handlers run), then FormCreate starts loading the banner. Failures on
  // the way are shown in the error box and the window is built all the same. `webHost`
  // serves the banner and the help page.
  explicit TForm1(QWidget* parent = nullptr, const QString& webHost = DefaultWebHost());
  ~TForm1() override;

  QString BannerAddress() const;
  QString HelpAddress() const;

  // The controls, in the order the window declares them.
  QPlainTextEdit* Memo1;
  QPlainTextEdit* Memo2;
  QLabel* Label1;
  TShellTreeView* ShellTreeView1;
  QLabel* Label2;
  QLabel* Label3;
  QPushButton* Button1;
  TFileListBox* FileListBox1;
  QLabel* Label4;
  QLineEdit* Edit1;
  QCheckBox* CheckBox1;
  TShellTreeView* ShellTreeView2;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QCheckBox* CheckBox2;
  QCheckBox* CheckBox3;
  QCheckBox* CheckBox4;
  QCheckBox* CheckBox5;
  TSkinData* SkinData;
  TSkinCaption* SkinCaption;
  QPushButton* Button2;
  TWebBrowser* WB;
  QPushButton* Button3;  // "Options...": opens "Link options"

  // Event handlers. Each gets the control that raised the event (the trees also the new
  // node) and uses neither. None catches a failure: it leaves the handler and the
  // application shows it.
  void ShellTreeView1Change(QObject* Sender, const QModelIndex& Node);
  void Edit1Change(QObject* Sender);
  void Button1Click(QObject* Sender);
  void ShellTreeView2Change(QObject* Sender, const QModelIndex& Node);
  void Button2Click(QObject* Sender);
  // Opens "Link options" on the settings last confirmed; OK keeps its values (and
  // "Review links before writing") for the next runs, Cancel, Escape and closing it keep the old ones. Its "Unlink..." takes the
  // marked links out of the source folder's files into the destination folder (through
  // RunConversion, checks first); "Save lists..." writes the lists, the five switches
  // and the settings the dialog shows to a file (ListsFile.h); "Load lists..." puts a
  // file's lists and switches into the window and its settings in force, and closes the
  // dialog.
  void Button3Click(QObject* Sender);
  void FormCreate(QObject* Sender);

 protected:
  void resizeEvent(QResizeEvent* event) override;

  // Runs `job` to its end (Button1Click's last step), on a thread of its own behind a
  // progress dialog, after one question when the checks find something (see
  // WindowRun.h); a clean run with "Review links before writing" ticked shows the links
  // for review first (WindowReview.h). A test may watch it go by.
  virtual void RunConversion(const quillmere::ConversionJob& job);
  // The file "Save lists..." writes (`save`) or "Load lists..." reads, chosen in a file
  // dialog over `parent`; "" when the user cancels.
  virtual QString AskListsFile(QWidget* parent, bool save);

 private:
  // The job the controls describe, as "Start Conversion" runs it.
  quillmere::ConversionJob BuildJob() const;
  // `options` with the five switches the check boxes show.
  quillmere::ConversionOptions WithSwitches(quillmere::ConversionOptions options) const;
  void RunUnlink();

  // Not a setting the user sees: the build's web host, or a test's loopback one.
  const QString webHost_;
  // The mode and clean settings last confirmed in "Link options" (at start, those of a
  // default ConversionOptions); its five switches are not used, the check boxes are.
  quillmere::ConversionOptions linkOptions_;
  // "Review links before writing", as last confirmed.
  bool reviewLinks_ = false;
  std::unique_ptr<AnchoredLayout> layout_;
};

// The one main window of the program, created at start-up.
extern TForm1* Form1;
