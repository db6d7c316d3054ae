#pragma once
// The "Link options" dialog behind the window's "Options..." button: the linking mode
// (Classic or Clean) and the settings of clean mode, which are disabled while Classic is
// chosen (among them the site's pages linked to each other and its two settings), and
// which files of the source folder's tree a run takes. It edits a copy; the
// caller takes Options() only when exec() was accepted. Below them, three actions that
// belong to the window: "Unlink..." ends the dialog with kUnlink (the settings shown are
// dropped, as with Cancel) for the window to take the marked links out; "Save lists..."
// and "Load lists..." ask the window through signals. "Review links before writing",
// among the clean settings, is the window's own: the window sets it and reads it back.

#include <QDialog>

#include "engine/ConversionOptions.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class LinkOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  // exec()'s result when the user chose "Unlink...".
  static constexpr int kUnlink = 2;

  // Shows the mode and the clean settings of `options` (any mode but Clean as Classic:
  // the dialog offers no other).
  explicit LinkOptionsDialog(const quillmere::ConversionOptions& options, QWidget* parent = nullptr);

  // `options` as given, with the mode, the clean settings and the tree settings (not
  // the exclude patterns) the controls now show.
  // Skipped elements are read from the comma-separated field, trimmed and lower-cased;
  // empty names are dropped, so an empty field skips no element.
  quillmere::ConversionOptions Options() const;
  // Sets the controls to the mode and clean settings of `options` (loaded lists).
  void ShowOptions(const quillmere::ConversionOptions& options);

  // The controls, top to bottom.
  QRadioButton* ClassicMode;
  QRadioButton* CleanMode;
  QGroupBox* CleanSettings;  // holds every control below down to ReviewLinks
  QCheckBox* WholeWords;
  QCheckBox* IgnoreCase;
  QSpinBox* MaxPerKeyword;
  QSpinBox* MaxPerUrl;
  QSpinBox* MaxPerFile;
  QCheckBox* PairUrls;
  QLineEdit* SkippedElements;
  QCheckBox* NoFollow;
  QCheckBox* MarkLinks;
  QCheckBox* Variants;
  QCheckBox* Plurals;  // English plurals ("en"), or none
  QCheckBox* LinkPages;
  QSpinBox* MinNameLength;
  QSpinBox* MaxLinksToPage;
  QCheckBox* ReviewLinks;  // not part of Options(): unticked when made
  QPushButton* UnlinkButton;
  QPushButton* SaveListsButton;
  QPushButton* LoadListsButton;
  QCheckBox* IncludeSubfolders;  // which files a run takes, in either mode
  QCheckBox* CopyOthers;
  QPushButton* OkButton;
  QPushButton* CancelButton;

 signals:
  // "Save lists..." and "Load lists..." were pressed; the dialog stays open.
  void SaveListsRequested();
  void LoadListsRequested();

 private:
  const quillmere::ConversionOptions given_;
};
