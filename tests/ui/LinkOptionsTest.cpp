// The window's "Options..." button and its "Link options" dialog, driven as a user drives
// them: where the button sits, the dialog's defaults and layout, how its settings reach
// the run, what Cancel keeps, and the clean settings following the mode.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMetaType>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <optional>
#include <vector>

#include "LinkOptionsDialog.h"
#include "ShellNamespaceModel.h"
#include "TShellTreeView.h"
#include "UiTestSupport.h"
#include "Unit1.h"
#include "engine/ConversionJob.h"
#include "engine/ConversionOptions.h"

using quillmere::ConversionOptions;
using quillmere::LinkingMode;
using uitest::Child;
using uitest::ClickStart;
using uitest::Desktop;
using uitest::OnDesktop;
using uitest::WithLinkOptions;
using uitest::WriteFile;

Q_DECLARE_METATYPE(quillmere::ConversionOptions)

namespace {

// The window, with every job "Start Conversion" hands to the run kept before it runs,
// and the lists file chosen without a file dialog.
class RecordingForm : public TForm1 {
 public:
  using TForm1::TForm1;
  std::vector<quillmere::ConversionJob> jobs;
  QString listsFile;  // what the file dialog of "Save lists..." and "Load lists..." chooses

 protected:
  void RunConversion(const quillmere::ConversionJob& job) override {
    jobs.push_back(job);
    TForm1::RunConversion(job);
  }
  QString AskListsFile(QWidget*, bool) override { return listsFile; }
};

RecordingForm* form = nullptr;

// Every setting of `options`, one line each, so that a difference names the setting.
QStringList Describe(const ConversionOptions& options) {
  auto flag = [](const char* name, bool on) {
    return QString::fromLatin1(name) + (on ? QStringLiteral(" on") : QStringLiteral(" off"));
  };
  auto count = [](const char* name, std::size_t n) {
    return QString::fromLatin1(name) + QLatin1Char(' ') + QString::number(n);
  };
  QStringList skipped;
  for (const std::string& name : options.skippedElements) skipped.append(QString::fromStdString(name));
  const char* mode = options.mode == LinkingMode::kClassic ? "classic"
                     : options.mode == LinkingMode::kClean ? "clean"
                                                           : "unlink";
  return {QStringLiteral("mode ") + QLatin1String(mode),
          flag("convertToHtml", options.convertToHtml),
          flag("openInNewWindow", options.openInNewWindow),
          flag("hideStatusLink", options.hideStatusLink),
          flag("onlyWithinBody", options.onlyWithinBody),
          flag("insertLineBreaks", options.insertLineBreaks),
          flag("wholeWords", options.wholeWords),
          flag("ignoreCase", options.ignoreCase),
          count("maxPerKeyword", options.maxPerKeyword),
          count("maxPerUrl", options.maxPerUrl),
          count("maxPerFile", options.maxPerFile),
          flag("pairUrls", options.pairUrls),
          QStringLiteral("skippedElements [") + skipped.join(QLatin1Char('|')) + QLatin1Char(']'),
          flag("noFollow", options.noFollow),
          flag("markLinks", options.markLinks),
          flag("variants", options.variants),
          QStringLiteral("plurals ") + QString::fromStdString(options.plurals),
          flag("linkPages", options.linkPages),
          count("minNameLength", options.minNameLength),
          count("maxLinksToPage", options.maxLinksToPage),
          flag("recursive", options.recursive),
          flag("copyOthers", options.copyOthers)};
}

// The options a run gets from a window whose check boxes are at their defaults: those of
// a default ConversionOptions, with the four ticked boxes on, changed by `change`.
ConversionOptions RunOptions(const std::function<void(ConversionOptions&)>& change = {}) {
  ConversionOptions options;
  options.convertToHtml = true;
  options.openInNewWindow = true;
  options.hideStatusLink = true;
  options.onlyWithinBody = true;
  if (change) change(options);
  return options;
}

// A click on a check box's or radio button's indicator, where a click always counts.
void Click(QAbstractButton* button) {
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// A field's text replaced as a user replaces it: all of it selected and deleted, then
// the new text typed key by key.
void Retype(QWidget* field, const QString& text) {
  field->setFocus();
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) spin->selectAll();
  if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
}

// The clean settings, every control of them.
QList<QWidget*> CleanControls(LinkOptionsDialog* dialog) {
  return dialog->CleanSettings->findChildren<QWidget*>();
}

// Every visible child of `parent` lies inside it, no two of them overlap, and no label
// is cut short; then the same for each child's children.
void CheckLayout(QWidget* parent) {
  QList<QWidget*> children;
  for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isVisibleTo(parent) && !child->isWindow()) children.append(child);
  }
  for (qsizetype i = 0; i < children.size(); ++i) {
    QWidget* child = children[i];
    const QString name = child->objectName();
    QVERIFY2(parent->rect().contains(child->geometry()), qPrintable(name));
    for (qsizetype j = i + 1; j < children.size(); ++j) {
      QVERIFY2(!child->geometry().intersects(children[j]->geometry()),
               qPrintable(name + QStringLiteral(" overlaps ") + children[j]->objectName()));
    }
    if (auto* label = qobject_cast<QLabel*>(child)) {
      QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(name));
    } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
      QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(name));
    }
    CheckLayout(child);
  }
}

}  // namespace

class LinkOptionsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void optionsButton();
  void dialogDefaults();
  void settingsReachTheRun_data();
  void settingsReachTheRun();
  void cancelKeepsConfirmed_data();
  void cancelKeepsConfirmed();
  void cleanSettingsFollowMode();
  void newWindowStartsFromDefaults();
  void unlinkGivesThePagesBack();
  void listsSavedAndLoaded();
  void badListsFileChangesNothing_data();
  void badListsFileChangesNothing();
};

void LinkOptionsTest::init() {
  QDir(Desktop()).mkdir(QStringLiteral("site"));
  QDir(Desktop()).mkdir(QStringLiteral("out"));
  WriteFile(OnDesktop("site/page.htm"), "<html><body>\r\n<p>Quillmere grows</p>\r\n</body></html>\r\n");
  // A sub-folder's page and a file the filter does not take, for the tree settings.
  QDir(Desktop()).mkdir(QStringLiteral("site/blog"));
  WriteFile(OnDesktop("site/blog/post.htm"), "<p>Quillmere</p>\r\n");
  WriteFile(OnDesktop("site/logo.png"), "png");
  uitest::OpenWindow([](const QString& webHost) {
    form = new RecordingForm(nullptr, webHost);
    TShellTreeView* source = form->ShellTreeView1;
    TShellTreeView* destination = form->ShellTreeView2;
    source->setCurrentIndex(Child(source, source->Namespace()->RootIndex(), QStringLiteral("site")));
    destination->setCurrentIndex(Child(destination, destination->Namespace()->RootIndex(), QStringLiteral("out")));
    form->Memo1->setPlainText(QStringLiteral("Quillmere"));
    form->Memo2->setPlainText(QStringLiteral("http://example.com/q"));
    return form;
  });
}

void LinkOptionsTest::cleanup() { uitest::CloseWindow(form); }

void LinkOptionsTest::optionsButton() {
  QPushButton* button = form->Button3;
  QCOMPARE(button->objectName(), QStringLiteral("Button3"));
  QCOMPARE(button->parentWidget(), static_cast<QWidget*>(form));
  QCOMPARE(button->geometry(), QRect(347, 568, 88, 25));
  QCOMPARE(button->text(), QStringLiteral("&Options..."));
  QVERIFY(button->isVisible());
  QVERIFY(!button->isDefault());
  QVERIFY(!button->autoDefault());
  QCOMPARE(button->font(), form->font());
  // It fits its caption, and lies in the window clear of every other control.
  QVERIFY(button->width() >= button->sizeHint().width());
  QVERIFY(form->rect().contains(button->geometry()));
  for (QWidget* control : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control == button || !control->isVisible()) continue;
    QVERIFY2(!control->geometry().intersects(button->geometry()), qPrintable(control->objectName()));
  }
  // The key that presses a focused button opens the dialog as well.
  button->setFocus();
  bool opened = false;
  uitest::ModalHand hand([&](QWidget* modal) {
    opened = qobject_cast<LinkOptionsDialog*>(modal) != nullptr;
  });
  QTest::keyClick(button, Qt::Key_Space);
  QVERIFY(opened);
}

void LinkOptionsTest::dialogDefaults() {
  const ConversionOptions defaults;
  QVERIFY(WithLinkOptions(form, [&](LinkOptionsDialog* dialog) {
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Link options"));
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->parentWidget(), static_cast<QWidget*>(form));
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    // The window's font and skin reach the dialog: its background is the window's.
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
      QVERIFY2(control->font().pixelSize() == 13, qPrintable(control->objectName()));
      QCOMPARE(control->font().family(), form->font().family());
    }
    QCOMPARE(dialog->palette().color(dialog->backgroundRole()), form->palette().color(form->backgroundRole()));
    // Every button but OK and Cancel (Enter and Escape) and every caption of a field has
    // a mnemonic of its own.
    QList<QWidget*> controls = dialog->findChildren<QWidget*>();
    controls.removeAll(dialog->OkButton);
    controls.removeAll(dialog->CancelButton);
    const QString clash = uitest::MnemonicClash(controls);
    QVERIFY2(clash.isEmpty(), qPrintable(clash));

    // What a default ConversionOptions says, shown in the controls.
    QVERIFY(dialog->ClassicMode->isChecked());
    QVERIFY(!dialog->CleanMode->isChecked());
    QCOMPARE(dialog->WholeWords->isChecked(), defaults.wholeWords);
    QCOMPARE(dialog->IgnoreCase->isChecked(), defaults.ignoreCase);
    QCOMPARE(dialog->MaxPerKeyword->value(), static_cast<int>(defaults.maxPerKeyword));
    QCOMPARE(dialog->MaxPerUrl->value(), static_cast<int>(defaults.maxPerUrl));
    QCOMPARE(dialog->MaxPerFile->value(), static_cast<int>(defaults.maxPerFile));
    QCOMPARE(dialog->PairUrls->isChecked(), defaults.pairUrls);
    QStringList skipped;
    for (const std::string& name : quillmere::DefaultSkippedElements()) skipped.append(QString::fromStdString(name));
    QCOMPARE(dialog->SkippedElements->text(), skipped.join(QStringLiteral(", ")));
    QCOMPARE(dialog->SkippedElements->cursorPosition(), 0);  // the list shows from its start
    QCOMPARE(dialog->NoFollow->isChecked(), defaults.noFollow);
    QCOMPARE(dialog->MarkLinks->isChecked(), defaults.markLinks);
    QCOMPARE(dialog->IncludeSubfolders->isChecked(), defaults.recursive);
    QCOMPARE(dialog->CopyOthers->isChecked(), defaults.copyOthers);
    QCOMPARE(dialog->Variants->isChecked(), defaults.variants);
    QCOMPARE(dialog->Plurals->isChecked(), !defaults.plurals.empty());
    QCOMPARE(dialog->LinkPages->isChecked(), defaults.linkPages);
    QCOMPARE(dialog->MinNameLength->value(), static_cast<int>(defaults.minNameLength));
    QCOMPARE(dialog->MaxLinksToPage->value(), static_cast<int>(defaults.maxLinksToPage));
    QVERIFY(!dialog->ReviewLinks->isChecked());

    // Every control has a line saying what it does, right of it or, for the list, above.
    for (QWidget* control : QList<QWidget*>{dialog->ClassicMode, dialog->CleanMode, dialog->WholeWords,
                                            dialog->IgnoreCase, dialog->MaxPerKeyword, dialog->MaxPerUrl,
                                            dialog->MaxPerFile, dialog->PairUrls, dialog->SkippedElements,
                                            dialog->NoFollow, dialog->MarkLinks, dialog->Variants,
                                            dialog->Plurals, dialog->LinkPages, dialog->MinNameLength,
                                            dialog->MaxLinksToPage, dialog->ReviewLinks, dialog->IncludeSubfolders,
                                            dialog->CopyOthers}) {
      auto* text = control->parentWidget()->findChild<QLabel*>(control->objectName() + QStringLiteral("Text"));
      QVERIFY2(text && !text->text().isEmpty(), qPrintable(control->objectName()));
    }
    CheckLayout(dialog);

    // OK confirms, Cancel does not; Enter presses OK.
    QVERIFY(dialog->OkButton->isDefault());
    QVERIFY(!dialog->CancelButton->isDefault());
    QVERIFY(!dialog->CancelButton->autoDefault());
    QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
  }));
  // Confirmed untouched, the run gets the defaults.
  QCOMPARE(ClickStart(form).size(), 1);
  QCOMPARE(form->jobs.size(), std::size_t{1});
  QCOMPARE(Describe(form->jobs[0].options), Describe(RunOptions()));
}

void LinkOptionsTest::settingsReachTheRun_data() {
  // Each step clicks a button of the dialog ("CleanMode") or retypes a field's text
  // ("MaxPerUrl=3"), in order.
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<bool>("enter");  // Enter in the last control closes the dialog, not OK
  QTest::addColumn<ConversionOptions>("expected");

  QTest::newRow("untouched") << QStringList{} << false << RunOptions();
  QTest::newRow("clean") << QStringList{"CleanMode"} << false
                         << RunOptions([](ConversionOptions& o) { o.mode = LinkingMode::kClean; });
  QTest::newRow("clean, every switch flipped")
      << QStringList{"CleanMode", "WholeWords", "IgnoreCase", "PairUrls", "NoFollow", "MarkLinks", "Variants",
                     "Plurals"}
      << false << RunOptions([](ConversionOptions& o) {
           o.mode = LinkingMode::kClean;
           o.wholeWords = false;
           o.ignoreCase = true;
           o.pairUrls = true;
           o.noFollow = true;
           o.markLinks = false;
           o.variants = true;
           o.plurals = "en";
         });
  QTest::newRow("limits typed")
      << QStringList{"CleanMode", "MaxPerKeyword=0", "MaxPerUrl=3", "MaxPerFile=250"} << false
      << RunOptions([](ConversionOptions& o) {
           o.mode = LinkingMode::kClean;
           o.maxPerKeyword = 0;
           o.maxPerUrl = 3;
           o.maxPerFile = 250;
         });
  QTest::newRow("skipped elements trimmed and lower-cased")
      << QStringList{"CleanMode", "SkippedElements= H1 ,Code,, nav ,"} << false
      << RunOptions([](ConversionOptions& o) {
           o.mode = LinkingMode::kClean;
           o.skippedElements = {"h1", "code", "nav"};
         });
  QTest::newRow("skipped elements emptied")
      << QStringList{"CleanMode", "SkippedElements="} << false << RunOptions([](ConversionOptions& o) {
           o.mode = LinkingMode::kClean;
           o.skippedElements.clear();
         });
  QTest::newRow("skipped elements only commas and blanks")
      << QStringList{"CleanMode", "SkippedElements= , ,,  "} << false << RunOptions([](ConversionOptions& o) {
           o.mode = LinkingMode::kClean;
           o.skippedElements.clear();
         });
  // Which files a run takes holds in either mode.
  QTest::newRow("subfolders and other files, classic")
      << QStringList{"IncludeSubfolders", "CopyOthers"} << false << RunOptions([](ConversionOptions& o) {
           o.recursive = true;
           o.copyOthers = true;
         });
  QTest::newRow("subfolders, clean")
      << QStringList{"CleanMode", "IncludeSubfolders"} << false << RunOptions([](ConversionOptions& o) {
           o.mode = LinkingMode::kClean;
           o.recursive = true;
         });
  QTest::newRow("pages linked to each other, their settings typed")
      << QStringList{"CleanMode", "IncludeSubfolders", "LinkPages", "MinNameLength=6", "MaxLinksToPage=20"} << false
      << RunOptions([](ConversionOptions& o) {
           o.mode = LinkingMode::kClean;
           o.recursive = true;
           o.linkPages = true;
           o.minNameLength = 6;
           o.maxLinksToPage = 20;
         });
  QTest::newRow("back to Classic keeps the clean settings")
      << QStringList{"CleanMode", "NoFollow", "MaxPerFile=9", "ClassicMode"} << false
      << RunOptions([](ConversionOptions& o) {
           o.noFollow = true;
           o.maxPerFile = 9;
         });
  QTest::newRow("Enter in a field confirms")
      << QStringList{"CleanMode", "MaxPerUrl=2"} << true << RunOptions([](ConversionOptions& o) {
           o.mode = LinkingMode::kClean;
           o.maxPerUrl = 2;
         });
}

void LinkOptionsTest::settingsReachTheRun() {
  QFETCH(QStringList, steps);
  QFETCH(bool, enter);
  QFETCH(ConversionOptions, expected);

  QVERIFY(WithLinkOptions(form, [&](LinkOptionsDialog* dialog) {
    for (const QString& step : steps) {
      const QString name = step.section(QLatin1Char('='), 0, 0);
      auto* control = dialog->findChild<QWidget*>(name);
      QVERIFY2(control && control->isEnabled(), qPrintable(name));
      if (step.contains(QLatin1Char('='))) {
        Retype(control, step.section(QLatin1Char('='), 1));
      } else {
        Click(qobject_cast<QAbstractButton*>(control));
      }
    }
    if (enter) {
      QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    } else {
      QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    }
    QVERIFY(!dialog->isVisible());
  }));
  // The window's five check boxes stay its own.
  Click(form->CheckBox5);
  expected.insertLineBreaks = true;

  // Without the sub-folders, the question before the run names the page left in blog/.
  const QList<uitest::SeenBox> boxes = ClickStart(form, expected.recursive ? QMessageBox::NoButton : QMessageBox::Yes);
  QCOMPARE(boxes.size(), expected.recursive ? 1 : 2);
  if (!expected.recursive) QVERIFY2(boxes[0].text.contains(QStringLiteral("blog/")), qPrintable(boxes[0].text));
  QCOMPARE(boxes.last().text, QStringLiteral("Operation Accomplished!"));
  // With the pages linked to each other, "Show Details..." says how that went.
  QCOMPARE(boxes.last().detailedText.contains(QStringLiteral("\nPages linked to each other: ")), expected.linkPages);
  QCOMPARE(form->jobs.size(), std::size_t{1});
  QCOMPARE(Describe(form->jobs[0].options), Describe(expected));
  // The tree settings decide which files the job holds.
  using Names = std::vector<std::string>;
  QVERIFY(form->jobs[0].fileNames == (expected.recursive ? Names{"blog/post.htm", "page.htm"} : Names{"page.htm"}));
  QVERIFY(form->jobs[0].otherFiles == (expected.copyOthers ? Names{"logo.png"} : Names{}));

  // What the dialog shows on the next opening reads back as the same settings, and the
  // next run gets them again.
  QVERIFY(WithLinkOptions(form, [](LinkOptionsDialog* dialog) { QTest::mouseClick(dialog->OkButton, Qt::LeftButton); }));
  QCOMPARE(ClickStart(form).size(), 1);
  QCOMPARE(form->jobs.size(), std::size_t{2});
  QCOMPARE(Describe(form->jobs[1].options), Describe(expected));
}

void LinkOptionsTest::cancelKeepsConfirmed_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Cancel") << "Cancel";
  QTest::newRow("Escape") << "Escape";
  QTest::newRow("window closed") << "close";
}

void LinkOptionsTest::cancelKeepsConfirmed() {
  QFETCH(QString, how);
  const auto confirm = [](ConversionOptions& o) {
    o.mode = LinkingMode::kClean;
    o.noFollow = true;
    o.maxPerUrl = 4;
  };
  ConversionOptions confirmed;
  confirm(confirmed);
  QVERIFY(WithLinkOptions(form, [](LinkOptionsDialog* dialog) {
    Click(dialog->CleanMode);
    Click(dialog->NoFollow);
    Retype(dialog->MaxPerUrl, QStringLiteral("4"));
    QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
  }));

  // Every setting changed, then dropped.
  QVERIFY(WithLinkOptions(form, [&](LinkOptionsDialog* dialog) {
    for (QCheckBox* box : {dialog->WholeWords, dialog->IgnoreCase, dialog->PairUrls, dialog->NoFollow,
                           dialog->MarkLinks, dialog->Variants, dialog->Plurals}) {
      Click(box);
    }
    Retype(dialog->MaxPerKeyword, QStringLiteral("7"));
    Retype(dialog->MaxPerUrl, QStringLiteral("8"));
    Retype(dialog->MaxPerFile, QStringLiteral("9"));
    Retype(dialog->SkippedElements, QStringLiteral("div"));
    Click(dialog->ClassicMode);
    if (how == QLatin1String("Cancel")) {
      QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
    } else if (how == QLatin1String("Escape")) {
      QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
    } else {
      dialog->close();
    }
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
  }));

  // The next opening shows the confirmed settings, and the run gets them.
  QVERIFY(WithLinkOptions(form, [&](LinkOptionsDialog* dialog) {
    QVERIFY(dialog->CleanMode->isChecked());
    QVERIFY(dialog->CleanSettings->isEnabled());
    QCOMPARE(Describe(dialog->Options()), Describe(confirmed));
    QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
  }));
  QCOMPARE(ClickStart(form).size(), 1);
  QCOMPARE(form->jobs.size(), std::size_t{1});
  QCOMPARE(Describe(form->jobs[0].options), Describe(RunOptions(confirm)));
}

void LinkOptionsTest::cleanSettingsFollowMode() {
  auto AllEnabled = [](const QList<QWidget*>& controls, bool enabled) {
    for (QWidget* control : controls) {
      if (control->isEnabled() != enabled) return false;
    }
    return true;
  };
  QVERIFY(WithLinkOptions(form, [&](LinkOptionsDialog* dialog) {
    const QList<QWidget*> clean = CleanControls(dialog);
    for (QWidget* setting : QList<QWidget*>{dialog->WholeWords, dialog->IgnoreCase, dialog->MaxPerKeyword,
                                            dialog->MaxPerUrl, dialog->MaxPerFile, dialog->PairUrls,
                                            dialog->SkippedElements, dialog->NoFollow, dialog->MarkLinks,
                                            dialog->Variants, dialog->Plurals, dialog->LinkPages,
                                            dialog->MinNameLength, dialog->MaxLinksToPage, dialog->ReviewLinks}) {
      QVERIFY2(clean.contains(setting), qPrintable(setting->objectName()));
    }
    // Classic: the clean settings and their explanations are off, and a click on one
    // changes nothing.
    QVERIFY(AllEnabled(clean, false));
    Click(dialog->WholeWords);
    QVERIFY(dialog->WholeWords->isChecked());
    for (QWidget* always : {static_cast<QWidget*>(dialog->ClassicMode), static_cast<QWidget*>(dialog->CleanMode),
                            static_cast<QWidget*>(dialog->OkButton), static_cast<QWidget*>(dialog->CancelButton)}) {
      QVERIFY(always->isEnabled());
    }
    Click(dialog->CleanMode);
    QVERIFY(AllEnabled(clean, true));
    Click(dialog->ClassicMode);
    QVERIFY(AllEnabled(clean, false));
    // Chosen other than by a click (as the arrow keys choose), the settings follow too.
    dialog->CleanMode->setChecked(true);
    QVERIFY(AllEnabled(clean, true));
    QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
  }));
  // Opened on Clean, the settings are on from the start.
  QVERIFY(WithLinkOptions(form, [&](LinkOptionsDialog* dialog) {
    QVERIFY(dialog->CleanMode->isChecked());
    QVERIFY(AllEnabled(CleanControls(dialog), true));
    QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
  }));
}

void LinkOptionsTest::newWindowStartsFromDefaults() {
  QVERIFY(WithLinkOptions(form, [](LinkOptionsDialog* dialog) {
    Click(dialog->CleanMode);
    Click(dialog->IgnoreCase);
    QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
  }));
  // Nothing is saved: a window made afterwards starts from the defaults.
  delete form;
  form = new RecordingForm(nullptr, uitest::RefusingHost());
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form));
  QVERIFY(WithLinkOptions(form, [](LinkOptionsDialog* dialog) {
    QCOMPARE(Describe(dialog->Options()), Describe(ConversionOptions()));
    QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
  }));
  form->Memo1->setPlainText(QStringLiteral("Quillmere"));
  QCOMPARE(ClickStart(form).size(), 1);
  QCOMPARE(form->jobs.size(), std::size_t{1});
  QCOMPARE(Describe(form->jobs[0].options), Describe(RunOptions()));
}

void LinkOptionsTest::unlinkGivesThePagesBack() {
  const QByteArray page = uitest::ReadFile(OnDesktop("site/page.htm"));
  // A clean run from site/ into out/ marks its links.
  QVERIFY(WithLinkOptions(form, [](LinkOptionsDialog* dialog) {
    Click(dialog->CleanMode);
    QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
  }));
  // (The question about the page left in blog/ answered yes.)
  QCOMPARE(ClickStart(form, QMessageBox::Yes).last().text, QStringLiteral("Operation Accomplished!"));
  QVERIFY(uitest::ReadFile(OnDesktop("out/page.html")).contains("data-quillmere"));

  // "Unlink..." from out/ into back/ takes them out again.
  QDir(Desktop()).mkdir(QStringLiteral("back"));
  TShellTreeView* source = form->ShellTreeView1;
  TShellTreeView* destination = form->ShellTreeView2;
  source->setCurrentIndex(Child(source, source->Namespace()->RootIndex(), QStringLiteral("out")));
  destination->Namespace()->Refresh(destination->Namespace()->RootIndex());  // the tree learns of back/
  destination->setCurrentIndex(Child(destination, destination->Namespace()->RootIndex(), QStringLiteral("back")));
  QCOMPARE(destination->Path(), OnDesktop("back"));
  std::optional<uitest::ModalAnswerer> answerer;
  QVERIFY(WithLinkOptions(form, [&](LinkOptionsDialog* dialog) {
    Click(dialog->ClassicMode);  // dropped: Unlink confirms nothing
    QTest::mouseClick(dialog->UnlinkButton, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), LinkOptionsDialog::kUnlink);
    answerer.emplace();  // for the run's end, once the dialog is gone
  }));
  QVERIFY(answerer);
  QCOMPARE(answerer->Seen().size(), 1);
  QCOMPARE(answerer->Seen().first().text, QStringLiteral("Operation Accomplished!"));
  answerer.reset();
  QCOMPARE(form->jobs.size(), std::size_t{2});
  const quillmere::ConversionJob& unlink = form->jobs[1];
  QVERIFY(unlink.options.mode == LinkingMode::kUnlink);
  QCOMPARE(QString::fromStdString(unlink.sourceFolder), OnDesktop("out"));
  QCOMPARE(QString::fromStdString(unlink.destinationFolder), OnDesktop("back"));
  QVERIFY(!unlink.options.convertToHtml);
  QCOMPARE(uitest::FolderEntries(OnDesktop("back")), QStringList{"page.html"});
  QCOMPARE(uitest::ReadFile(OnDesktop("back/page.html")), page);

  // The confirmed settings are still those of before.
  ClickStart(form, QMessageBox::Yes);
  QVERIFY(form->jobs.back().options.mode == LinkingMode::kClean);
}

void LinkOptionsTest::listsSavedAndLoaded() {
  // Every setting away from its default, lists with a blank line, a non-breaking space
  // and no line end at the close.
  const QString keywords = QStringLiteral("Quillmere\n\nquill\u00A0mere\n  spaced ");
  const QString urls = QStringLiteral("http://example.com/q\nhttps://example.org/\u00E9");
  form->Memo1->setPlainText(keywords);
  form->Memo2->setPlainText(urls);
  for (QCheckBox* box : {form->CheckBox1, form->CheckBox2, form->CheckBox3, form->CheckBox4, form->CheckBox5}) {
    Click(box);
  }
  const ConversionOptions saved = [] {
    ConversionOptions o;
    o.insertLineBreaks = true;
    o.mode = LinkingMode::kClean;
    o.wholeWords = false;
    o.ignoreCase = true;
    o.maxPerKeyword = 3;
    o.maxPerUrl = 4;
    o.maxPerFile = 5;
    o.pairUrls = true;
    o.skippedElements = {"div", "h1"};
    o.noFollow = true;
    o.markLinks = false;
    o.variants = true;
    o.plurals = "en";
    o.linkPages = true;
    o.minNameLength = 6;
    o.maxLinksToPage = 7;
    o.recursive = true;
    o.copyOthers = true;
    return o;
  }();
  form->listsFile = uitest::HomeFolder() + QStringLiteral("/lists.json");
  // Saved as the dialog shows the settings, before OK.
  QVERIFY(WithLinkOptions(form, [](LinkOptionsDialog* dialog) {
    Click(dialog->CleanMode);
    for (QCheckBox* box : {dialog->WholeWords, dialog->IgnoreCase, dialog->PairUrls, dialog->NoFollow,
                           dialog->MarkLinks, dialog->Variants, dialog->Plurals, dialog->LinkPages,
                           dialog->ReviewLinks, dialog->IncludeSubfolders, dialog->CopyOthers}) {
      Click(box);
    }
    Retype(dialog->MinNameLength, QStringLiteral("6"));
    Retype(dialog->MaxLinksToPage, QStringLiteral("7"));
    Retype(dialog->MaxPerKeyword, QStringLiteral("3"));
    Retype(dialog->MaxPerUrl, QStringLiteral("4"));
    Retype(dialog->MaxPerFile, QStringLiteral("5"));
    Retype(dialog->SkippedElements, QStringLiteral("div, H1"));
    QTest::mouseClick(dialog->SaveListsButton, Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
  }));

  // The file, read by another JSON reader, holds what the window showed.
  const QJsonObject file = QJsonDocument::fromJson(uitest::ReadFile(form->listsFile)).object();
  QCOMPARE(file.value(QStringLiteral("quillmere-lists")).toInt(), 1);
  QCOMPARE(file.value(QStringLiteral("keywords")).toArray().size(), 4);
  QCOMPARE(file.value(QStringLiteral("keywords")).toArray().at(2).toString(), QStringLiteral("quill\u00A0mere"));
  const QJsonObject options = file.value(QStringLiteral("options")).toObject();
  QCOMPARE(options.value(QStringLiteral("mode")).toString(), QStringLiteral("clean"));
  QCOMPARE(options.value(QStringLiteral("convertToHtml")).toBool(), false);
  QCOMPARE(options.value(QStringLiteral("maxPerFile")).toInt(), 5);
  QCOMPARE(options.value(QStringLiteral("plurals")).toString(), QStringLiteral("en"));
  QCOMPARE(options.value(QStringLiteral("reviewLinks")).toBool(), true);
  QCOMPARE(options.value(QStringLiteral("maxLinksToPage")).toInt(), 7);

  // A fresh window loads it: lists, switches and settings, in force for the next run.
  uitest::CloseWindow(form);
  init();
  form->listsFile = uitest::HomeFolder() + QStringLiteral("/lists.json");
  QVERIFY(WithLinkOptions(form, [](LinkOptionsDialog* dialog) {
    QTest::mouseClick(dialog->LoadListsButton, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
  }));
  QCOMPARE(form->Memo1->toPlainText(), QString(keywords).replace(QChar(0xA0), QLatin1Char(' ')));
  QCOMPARE(form->Memo2->toPlainText(), urls);
  ClickStart(form, QMessageBox::Yes);
  QCOMPARE(form->jobs.size(), std::size_t{1});
  const quillmere::ConversionJob& job = form->jobs[0];
  QCOMPARE(Describe(job.options), Describe(saved));
  QCOMPARE(job.keywords.size(), std::size_t{4});
  QCOMPARE(job.keywords[2], std::string("quill\xC2\xA0mere"));
  QCOMPARE(job.keywords[3], std::string("  spaced "));
  // The dialog opens on them, too.
  QVERIFY(WithLinkOptions(form, [](LinkOptionsDialog* dialog) {
    QVERIFY(dialog->CleanMode->isChecked());
    QCOMPARE(dialog->SkippedElements->text(), QStringLiteral("div, h1"));
    QVERIFY(dialog->ReviewLinks->isChecked());
    QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
  }));
}

void LinkOptionsTest::badListsFileChangesNothing_data() {
  QTest::addColumn<QByteArray>("content");  // empty: no such file
  QTest::addColumn<QString>("fault");
  QTest::newRow("no such file") << QByteArray() << "Cannot read the lists";
  QTest::newRow("not JSON") << QByteArray("keywords: a") << "(not JSON)";
  QTest::newRow("no version") << QByteArray(R"({"keywords": ["a"]})") << "version";
  QTest::newRow("a later version") << QByteArray(R"({"quillmere-lists": 2})") << "version 2";
  QTest::newRow("keywords not text") << QByteArray(R"({"quillmere-lists": 1, "keywords": ["a", 1]})")
                                     << "\"keywords\"";
  QTest::newRow("unknown mode") << QByteArray(R"({"quillmere-lists": 1, "options": {"mode": "unlink"}})")
                                << "\"mode\"";
  QTest::newRow("unknown plurals") << QByteArray(R"({"quillmere-lists": 1, "options": {"plurals": "fr"}})")
                                   << "\"plurals\"";
  QTest::newRow("negative limit") << QByteArray(R"({"quillmere-lists": 1, "options": {"maxPerUrl": -1}})")
                                  << "\"maxPerUrl\"";
  QTest::newRow("a switch as text") << QByteArray(R"({"quillmere-lists": 1, "options": {"pairUrls": "yes"}})")
                                    << "\"pairUrls\"";
  QTest::newRow("review as text") << QByteArray(R"({"quillmere-lists": 1, "options": {"reviewLinks": "yes"}})")
                                  << "\"reviewLinks\"";
}

void LinkOptionsTest::badListsFileChangesNothing() {
  QFETCH(QByteArray, content);
  QFETCH(QString, fault);
  form->listsFile = uitest::HomeFolder() + QStringLiteral("/bad.json");
  QFile::remove(form->listsFile);
  if (!content.isEmpty()) WriteFile(form->listsFile, content);
  const QString keywords = form->Memo1->toPlainText();
  QList<uitest::SeenBox> seen;
  QVERIFY(WithLinkOptions(form, [&](LinkOptionsDialog* dialog) {
    Click(dialog->CleanMode);
    {
      uitest::ModalAnswerer boxes;  // the error box comes up over the dialog
      QTest::mouseClick(dialog->LoadListsButton, Qt::LeftButton);
      seen = boxes.Seen();
    }
    QVERIFY(!seen.isEmpty());
    QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
  }));
  QCOMPARE(seen.size(), 1);
  QCOMPARE(seen[0].icon, QMessageBox::Critical);
  QVERIFY2(seen[0].text.contains(fault), qPrintable(seen[0].text));
  QCOMPARE(form->Memo1->toPlainText(), keywords);
  QVERIFY(form->CheckBox1->isChecked());
}

int main(int argc, char** argv) { return uitest::RunWindowTests<LinkOptionsTest>(argc, argv); }

#include "LinkOptionsTest.moc"
