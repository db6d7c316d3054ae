/*
 * Builds a fixed-size modal dialog for editing a ConversionOptions value. The constructor creates
 * and connects the controls, then ShowOptions fills them; ShowOptions can be called again later to
 * show other values. Options goes the other way: it starts from given_, the value the dialog was
 * constructed with, and overwrites what the controls cover. The controls themselves hold the
 * edits, so nothing is written back to the caller's options until it asks for Options. A setting
 * added here has to be handled in both of those methods.
 */
#include "LinkOptionsDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <utility>

#include "FormControls.h"
#include "engine/base/Text.h"

namespace {

// Every explanation starts in this column, right of its control.
constexpr int kExplanationLeft = 232;

// Bounds are relative to `form`, which here is a group box. The parent matters for behaviour too:
// Qt makes radio buttons with the same parent exclude each other.
QRadioButton* NewRadioButton(QWidget* form, const char* name, const QRect& bounds, const QString& text) {
  auto* button = new QRadioButton(text, form);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(bounds);
  return button;
}

QGroupBox* NewGroupBox(QWidget* form, const char* name, const QRect& bounds, const QString& title) {
  auto* box = new QGroupBox(title, form);
  box->setObjectName(QLatin1String(name));
  box->setGeometry(bounds);
  return box;
}

// A limit: a whole number of links, 0 for none. The engine counts in size_t; a spin box
// in int, whose upper end is already far beyond any page. No arrow buttons: the number is
// typed (or stepped with the arrow keys), like the window's filter.
QSpinBox* NewLimit(QWidget* form, const char* name, const QRect& bounds, std::size_t value) {
  auto* box = new QSpinBox(form);
  box->setObjectName(QLatin1String(name));
  box->setGeometry(bounds);
  box->setButtonSymbols(QAbstractSpinBox::NoButtons);
  box->setRange(0, std::numeric_limits<int>::max());
  // The minimum is taken in size_t, before the cast, so a count too large for int ends at the top
  // of the range: 3000000000 shows as 2147483647 instead of turning negative.
  box->setValue(static_cast<int>(std::min<std::size_t>(value, std::numeric_limits<int>::max())));
  return box;
}

// Writes the names in the form SkippedElementNames reads back: {"script", "pre"} becomes "script,
// pre", and an empty list an empty field.
QString SkippedElementsText(const std::vector<std::string>& names) {
  QStringList shown;
  for (const std::string& name : names) shown.append(QString::fromStdString(name));
  return shown.join(QStringLiteral(", "));
}

// Element names compare with the tag names of a page byte for byte after ASCII
// lower-casing, so the list is lower-cased the same way, not by Unicode's rules.
std::vector<std::string> SkippedElementNames(const QString& text) {
  // Blanks around a name and empty pieces between commas are dropped, so " Script, ,PRE," gives
  // {"script", "pre"}. Order and duplicates are kept, and a text of only blanks and commas gives
  // an empty list.
  std::vector<std::string> names;
  for (const QString& piece : text.split(QLatin1Char(','))) {
    const QString name = piece.trimmed();
    if (!name.isEmpty()) names.push_back(quillmere::LowerAscii(name.toStdString()));
  }
  return names;
}

}  // namespace

// `parent` is not handed to the base class here but joined in the last statement. That call passes
// windowFlags() along, because setParent() with a parent alone would clear the window flag and
// turn the dialog into a child widget inside the parent.
LinkOptionsDialog::LinkOptionsDialog(const quillmere::ConversionOptions& options, QWidget* parent)
    : given_(options) {
  setObjectName(QStringLiteral("LinkOptionsDialog"));
  setWindowTitle(QStringLiteral("Link options"));
  setModal(true);
  // Title and close button only: no help button, and nothing to resize.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // The layout is computed for this size by hand: the group boxes end at x = 8 + 604 = 612, 8
  // pixels from the right edge, and the button row at y = 662 + 23 = 685, 7 pixels from the lower
  // one. A new row means moving everything below it and raising the height.
  setFixedSize(620, 692);
  // Has to come before the first label: children inherit this font, and NewLabel measures its text
  // with it at once.
  setFont(WindowFont());

  // Created top to bottom, which is also the order Tab walks them in.
  auto* mode = NewGroupBox(this, "LinkingMode", QRect(8, 8, 604, 72), QStringLiteral("Linking mode"));
  // The letter after "&" is the control's Alt shortcut, and each is used once in the whole dialog,
  // across all groups and buttons. A second use would make the shortcut ambiguous, so that it only
  // moves the focus between the two. Of the alphabet, j, q, y and z are still free.
  ClassicMode = NewRadioButton(mode, "ClassicMode", QRect(12, 22, 200, 19), QStringLiteral("Cl&assic"));
  NewLabel(mode, "ClassicModeText", kExplanationLeft, 23,
           QStringLiteral("Every occurrence, line by line, inside words too"));
  CleanMode = NewRadioButton(mode, "CleanMode", QRect(12, 44, 200, 19), QStringLiteral("Cl&ean"));
  NewLabel(mode, "CleanModeText", kExplanationLeft, 45,
           QStringLiteral("Visible text only, within the settings below"));

  // Everything that applies to clean mode alone is a child of this box, so enabling or disabling
  // the box does the same to all of it. It ends at y = 88 + 480 = 568, 8 pixels above the next
  // group.
  CleanSettings = NewGroupBox(this, "CleanSettings", QRect(8, 88, 604, 480),
                              QStringLiteral("Clean mode settings"));
  QGroupBox* clean = CleanSettings;
  // The initial values given to the controls from here on are set again by ShowOptions at the end
  // of the constructor, which is also what selects the linking mode.
  WholeWords = NewCheckBox(clean, "WholeWords", QRect(12, 24, 200, 17), QStringLiteral("&Whole words"),
                           options.wholeWords);
  NewLabel(clean, "WholeWordsText", kExplanationLeft, 24,
           QStringLiteral("Only where the keyword is a word of its own"));
  IgnoreCase = NewCheckBox(clean, "IgnoreCase", QRect(12, 48, 200, 17), QStringLiteral("&Ignore case"),
                           options.ignoreCase);
  NewLabel(clean, "IgnoreCaseText", kExplanationLeft, 48, QStringLiteral("Letters match in any case, in every script"));

  QLabel* maxPerKeywordLabel = NewLabel(clean, "MaxPerKeywordLabel", 12, 76, QStringLiteral("Links per &keyword:"));
  // The field ends at x = 152 + 72 = 224, 8 pixels before the explanations. It is 24 pixels high
  // and starts 4 pixels above its caption, which brings the two texts level; the other limits keep
  // the same offsets.
  MaxPerKeyword = NewLimit(clean, "MaxPerKeyword", QRect(152, 72, 72, 24), options.maxPerKeyword);
  NewLabel(clean, "MaxPerKeywordText", kExplanationLeft, 76,
           QStringLiteral("For each keyword in a file; 0: no limit"));
  QLabel* maxPerUrlLabel = NewLabel(clean, "MaxPerUrlLabel", 12, 106, QStringLiteral("Links per U&RL:"));
  MaxPerUrl = NewLimit(clean, "MaxPerUrl", QRect(152, 102, 72, 24), options.maxPerUrl);
  NewLabel(clean, "MaxPerUrlText", kExplanationLeft, 106,
           QStringLiteral("To each URL in a file; 0: no limit"));
  QLabel* maxPerFileLabel = NewLabel(clean, "MaxPerFileLabel", 12, 136, QStringLiteral("Links per &file:"));
  MaxPerFile = NewLimit(clean, "MaxPerFile", QRect(152, 132, 72, 24), options.maxPerFile);
  NewLabel(clean, "MaxPerFileText", kExplanationLeft, 136,
           QStringLiteral("All keywords together in a file; 0: no limit"));

  PairUrls = NewCheckBox(clean, "PairUrls", QRect(12, 166, 200, 17),
                         QStringLiteral("&Pair keywords with URLs"), options.pairUrls);
  NewLabel(clean, "PairUrlsText", kExplanationLeft, 166,
           QStringLiteral("Keyword line i links to URL line i"));

  // The list is longer than the explanation column, so its field has a row of its own.
  QLabel* skippedElementsLabel = NewLabel(clean, "SkippedElementsLabel", 12, 194, QStringLiteral("Skipped elemen&ts:"));
  NewLabel(clean, "SkippedElementsText", kExplanationLeft, 194,
           QStringLiteral("Text inside them is never linked; empty: none"));
  SkippedElements = new QLineEdit(SkippedElementsText(options.skippedElements), clean);
  SkippedElements->setObjectName(QStringLiteral("SkippedElements"));
  SkippedElements->setGeometry(12, 214, 580, 24);
  // Setting the text leaves the cursor at its end, which would scroll a long list so that its
  // first names are out of sight.
  SkippedElements->setCursorPosition(0);

  NoFollow = NewCheckBox(clean, "NoFollow", QRect(12, 250, 200, 17), QStringLiteral("Add rel=\"&nofollow\""),
                         options.noFollow);
  NewLabel(clean, "NoFollowText", kExplanationLeft, 250,
           QStringLiteral("Asks search engines not to follow the links"));
  MarkLinks = NewCheckBox(clean, "MarkLinks", QRect(12, 274, 200, 17), QStringLiteral("&Mark inserted links"),
                          options.markLinks);
  NewLabel(clean, "MarkLinksText", kExplanationLeft, 274,
           QStringLiteral("So that they can be removed again later"));
  Variants = NewCheckBox(clean, "Variants", QRect(12, 298, 200, 17), QStringLiteral("&Variants"), options.variants);
  NewLabel(clean, "VariantsText", kExplanationLeft, 298,
           QStringLiteral("\"colour | color\" is one keyword with two forms"));
  // The option is a language code, not a flag: an empty one means no plurals, and the box shows
  // just whether there is one.
  Plurals = NewCheckBox(clean, "Plurals", QRect(12, 322, 200, 17), QStringLiteral("En&glish plurals"),
                        !options.plurals.empty());
  NewLabel(clean, "PluralsText", kExplanationLeft, 322,
           QStringLiteral("\"child\" finds \"children\" too; \"Google!\" only itself"));
  // The site's own pages as keywords, with the two settings that shape them.
  LinkPages = NewCheckBox(clean, "LinkPages", QRect(12, 350, 200, 17), QStringLiteral("Link pages to ea&ch other"),
                          options.linkPages);
  NewLabel(clean, "LinkPagesText", kExplanationLeft, 350,
           QStringLiteral("A page's title and heading link to it from the others"));
  QLabel* minNameLengthLabel = NewLabel(clean, "MinNameLengthLabel", 12, 380, QStringLiteral("S&hortest name:"));
  MinNameLength = NewLimit(clean, "MinNameLength", QRect(152, 376, 72, 24), options.minNameLength);
  NewLabel(clean, "MinNameLengthText", kExplanationLeft, 380,
           QStringLiteral("Page names of fewer characters do not link"));
  QLabel* maxLinksToPageLabel = NewLabel(clean, "MaxLinksToPageLabel", 12, 410, QStringLiteral("Ma&x links to a page:"));
  MaxLinksToPage = NewLimit(clean, "MaxLinksToPage", QRect(152, 406, 72, 24), options.maxLinksToPage);
  NewLabel(clean, "MaxLinksToPageText", kExplanationLeft, 410,
           QStringLiteral("Across the site, first pages first; 0: no limit"));
  // Starts unticked whatever `options` holds. Neither ShowOptions nor Options touches this box, so
  // its state has to be read from the control itself.
  ReviewLinks = NewCheckBox(clean, "ReviewLinks", QRect(12, 440, 200, 17),
                            QStringLiteral("Review links &before writing"), false);
  NewLabel(clean, "ReviewLinksText", kExplanationLeft, 440,
           QStringLiteral("Lists the links to tick before anything is written"));

  // A caption's mnemonic takes the focus to its field; with a buddy the "&" is not
  // shown, so the captions fit their text anew.
  for (auto [label, field] : {std::pair<QLabel*, QWidget*>{maxPerKeywordLabel, MaxPerKeyword},
                              {maxPerUrlLabel, MaxPerUrl}, {maxPerFileLabel, MaxPerFile},
                              {skippedElementsLabel, SkippedElements}, {minNameLengthLabel, MinNameLength},
                              {maxLinksToPageLabel, MaxLinksToPage}}) {
    label->setBuddy(field);
    label->adjustSize();
  }

  // Which files a run takes holds in either mode.
  auto* files = NewGroupBox(this, "SourceFiles", QRect(8, 576, 604, 78), QStringLiteral("Files"));
  IncludeSubfolders = NewCheckBox(files, "IncludeSubfolders", QRect(12, 24, 200, 17),
                                  QStringLiteral("Inclu&de subfolders"), options.recursive);
  NewLabel(files, "IncludeSubfoldersText", kExplanationLeft, 24,
           QStringLiteral("Converts the whole folder tree into the same tree"));
  CopyOthers = NewCheckBox(files, "CopyOthers", QRect(12, 48, 200, 17), QStringLiteral("C&opy the other files"),
                           options.copyOthers);
  NewLabel(files, "CopyOthersText", kExplanationLeft, 48,
           QStringLiteral("Images, styles and the like, unchanged: a complete site"));

  // Actions on the window's lists and folders, left of the dialog's own buttons.
  UnlinkButton = NewButton(this, "UnlinkButton", QRect(8, 662, 88, 23), QStringLiteral("&Unlink..."));
  UnlinkButton->setToolTip(QStringLiteral(
      "Takes the marked links out of the files of the source folder, writing them to the destination folder"));
  SaveListsButton = NewButton(this, "SaveListsButton", QRect(102, 662, 96, 23), QStringLiteral("&Save lists..."));
  LoadListsButton = NewButton(this, "LoadListsButton", QRect(204, 662, 96, 23), QStringLiteral("&Load lists..."));

  OkButton = NewButton(this, "OkButton", QRect(456, 662, 75, 23), QStringLiteral("OK"));
  CancelButton = NewButton(this, "CancelButton", QRect(537, 662, 75, 23), QStringLiteral("Cancel"));
  // Enter anywhere confirms; Escape (QDialog's own) and the close button cancel.
  OkButton->setDefault(true);

  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // Choosing Classic unchecks CleanMode, so this one signal covers both directions. Disabled
  // controls keep their values, and Options reads them in classic mode as well, so switching back
  // and forth loses nothing.
  connect(CleanMode, &QRadioButton::toggled, CleanSettings, &QWidget::setEnabled);
  // Ends the dialog with a result code of its own, by which the caller can tell this request from
  // OK and Cancel.
  connect(UnlinkButton, &QPushButton::clicked, this, [this] { done(kUnlink); });
  connect(SaveListsButton, &QPushButton::clicked, this, &LinkOptionsDialog::SaveListsRequested);
  connect(LoadListsButton, &QPushButton::clicked, this, &LinkOptionsDialog::LoadListsRequested);

  // Must follow the creation of all the controls, since it uses them without checking the
  // pointers.
  ShowOptions(options);

  // Joined to the window (and so to its style sheet) only now: a control made under a
  // style sheet does not take its parent's font, and the labels size themselves to it.
  setParent(parent, windowFlags());
}

// Changes only the controls and leaves given_ alone. Fields without a control therefore still come
// from the constructor's options when Options is called, even after other options have been shown.
void LinkOptionsDialog::ShowOptions(const quillmere::ConversionOptions& options) {
  // Checking one button is enough, as it unchecks the other. Unchecking would not do: Qt does not
  // let the checked button of an exclusive group be cleared directly.
  const bool cleanMode = options.mode == quillmere::LinkingMode::kClean;
  (cleanMode ? CleanMode : ClassicMode)->setChecked(true);
  // Not left to the toggled connection, which fires only on a change: CleanMode starts out
  // unchecked, so opening the dialog in classic mode sends no signal and the group would stay
  // enabled.
  CleanSettings->setEnabled(cleanMode);
  WholeWords->setChecked(options.wholeWords);
  IgnoreCase->setChecked(options.ignoreCase);
  // The same cap as in NewLimit. A larger limit is shown as 2147483647, and that number is what
  // Options then returns.
  for (auto [box, value] : {std::pair{MaxPerKeyword, options.maxPerKeyword}, std::pair{MaxPerUrl, options.maxPerUrl},
                            std::pair{MaxPerFile, options.maxPerFile}}) {
    box->setValue(static_cast<int>(std::min<std::size_t>(value, std::numeric_limits<int>::max())));
  }
  PairUrls->setChecked(options.pairUrls);
  SkippedElements->setText(SkippedElementsText(options.skippedElements));
  SkippedElements->setCursorPosition(0);
  NoFollow->setChecked(options.noFollow);
  MarkLinks->setChecked(options.markLinks);
  Variants->setChecked(options.variants);
  // Only the tick is shown, not the code. With given_.plurals "de", a ticked box gives "de" again;
  // with it empty, a ticked box gives "en"; an unticked box gives an empty string in both cases.
  Plurals->setChecked(!options.plurals.empty());
  LinkPages->setChecked(options.linkPages);
  for (auto [box, value] : {std::pair{MinNameLength, options.minNameLength}, std::pair{MaxLinksToPage, options.maxLinksToPage}}) {
    box->setValue(static_cast<int>(std::min<std::size_t>(value, std::numeric_limits<int>::max())));
  }
  IncludeSubfolders->setChecked(options.recursive);
  CopyOthers->setChecked(options.copyOthers);
}

// Changes nothing in the dialog, so it can be called while the dialog is open as well as after it
// has closed.
quillmere::ConversionOptions LinkOptionsDialog::Options() const {
  quillmere::ConversionOptions options = given_;
  options.mode = CleanMode->isChecked() ? quillmere::LinkingMode::kClean : quillmere::LinkingMode::kClassic;
  options.wholeWords = WholeWords->isChecked();
  options.ignoreCase = IgnoreCase->isChecked();
  // The spin boxes have a range starting at 0, so the cast to an unsigned type never meets a
  // negative number.
  options.maxPerKeyword = static_cast<std::size_t>(MaxPerKeyword->value());
  options.maxPerUrl = static_cast<std::size_t>(MaxPerUrl->value());
  options.maxPerFile = static_cast<std::size_t>(MaxPerFile->value());
  options.pairUrls = PairUrls->isChecked();
  // Parsed anew from the text, so the names come back trimmed and lower-cased even if the user did
  // not touch the field. An emptied field gives an empty list, not the names the dialog was opened
  // with.
  options.skippedElements = SkippedElementNames(SkippedElements->text());
  options.noFollow = NoFollow->isChecked();
  options.markLinks = MarkLinks->isChecked();
  options.recursive = IncludeSubfolders->isChecked();
  options.copyOthers = CopyOthers->isChecked();
  options.variants = Variants->isChecked();
  options.linkPages = LinkPages->isChecked();
  options.minNameLength = static_cast<std::size_t>(MinNameLength->value());
  options.maxLinksToPage = static_cast<std::size_t>(MaxLinksToPage->value());
  // The one language with plural rules; a code given from elsewhere stays while ticked.
  options.plurals = Plurals->isChecked() ? (given_.plurals.empty() ? "en" : given_.plurals) : "";
  return options;
}
