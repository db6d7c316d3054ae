#pragma once
// The main window: keyword and URL lists, source and destination folder trees, file
// filter, five options, the "Link options" dialog, banner strip, and the handlers that
// turn them into a conversion run. All of the program's state lives in these controls
// and the dialog's last confirmed settings; nothing is saved.

#include <QString>
#include <QWidget>

#include "engine/ConversionJob.h"
#include "engine/ConversionOptions.h"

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
  // Opens "Link options" on the settings last confirmed; OK keeps its values for the
  // next runs, Cancel, Escape and closing it keep the old ones.
  void Button3Click(QObject* Sender);
  void FormCreate(QObject* Sender);

 protected:
  // Runs `job` to its end (Button1Click's last step), on a thread of its own behind a
  // progress dialog, after one question when the checks find something (see
  // WindowRun.h); a test may watch it go by.
  virtual void RunConversion(const quillmere::ConversionJob& job);

 private:
  // The job the controls describe, as "Start Conversion" runs it.
  quillmere::ConversionJob BuildJob() const;

  // Not a setting the user sees: the build's web host, or a test's loopback one.
  const QString webHost_;
  // The mode and clean settings last confirmed in "Link options" (at start, those of a
  // default ConversionOptions); its five switches are not used, the check boxes are.
  quillmere::ConversionOptions linkOptions_;
};

// The one main window of the program, created at start-up.
extern TForm1* Form1;
