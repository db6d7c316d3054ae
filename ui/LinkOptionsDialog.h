#pragma once
// The "Link options" dialog behind the window's "Options..." button: the linking mode
// (Classic or Clean) and the settings of clean mode, which are disabled while Classic is
// chosen. It edits a copy; the caller takes Options() only when exec() was accepted.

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
  // Shows the mode and the clean settings of `options` (any mode but Clean as Classic:
  // the dialog offers no other).
  explicit LinkOptionsDialog(const quillmere::ConversionOptions& options, QWidget* parent = nullptr);

  // `options` as given, with the mode and the clean settings the controls now show.
  // Skipped elements are read from the comma-separated field, trimmed and lower-cased;
  // empty names are dropped, so an empty field skips no element.
  quillmere::ConversionOptions Options() const;

  // The controls, top to bottom.
  QRadioButton* ClassicMode;
  QRadioButton* CleanMode;
  QGroupBox* CleanSettings;  // holds every control below down to Plurals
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
  QPushButton* OkButton;
  QPushButton* CancelButton;

 private:
  const quillmere::ConversionOptions given_;
};
