#pragma once
// The "Review links" dialog: every occurrence a clean run found, one row each, to tick
// (written as a link) or untick before anything is written. A filter narrows the rows
// shown, and "Select all" and "Select none" tick and untick the rows shown; the rows
// the run itself skips are greyed with the reason, and may be ticked too (but for those
// inside a link of the page). Below the table, the selected row's page as it would be
// written, the links highlighted. "Write N links" ends the dialog accepted, once the
// ticked rows can be written; Cancel, Escape and closing it end it rejected.

#include <QDialog>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ConversionJob.h"
#include "engine/review/Suggestion.h"

class LinkPreview;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class ReviewLinksFilter;
class ReviewLinksModel;

class ReviewLinksDialog : public QDialog {
  Q_OBJECT

 public:
  // Edits `suggestions` in place (the rows' decisions and URLs); `job` is the run they
  // were made for, whose source folder the preview reads.
  ReviewLinksDialog(quillmere::LinkSuggestions& suggestions, const quillmere::ConversionJob& job,
                    QWidget* parent = nullptr);

  // The controls, in Tab order.
  QLineEdit* FilterEdit;
  QPushButton* SelectAllButton;
  QPushButton* SelectNoneButton;
  QTableView* Table;
  LinkPreview* Preview;
  QPushButton* WriteButton;
  QPushButton* CancelButton;
  QLabel* CountLabel;  // how many rows there are and how many the filter shows

  ReviewLinksModel* Model;
  ReviewLinksFilter* Filter;

  // How long typing in the filter waits before the rows are filtered anew.
  static constexpr int kFilterDelayMs = 150;
  // Larger pages are not previewed (a browser would take long, and the memory twice).
  static constexpr qint64 kPreviewLimit = qint64{32} << 20;

  // Why the ticked rows cannot be written as they are, naming the row, and which row
  // (of the model) it is; an empty text when they can.
  struct Problem {
    QString text;
    int row = -1;
  };
  Problem Unwritable() const;

 public slots:
  // Accepts only when the ticked rows can be written; otherwise says why and selects
  // the row at fault.
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyFilter();
  void SetLinksShown(bool link);
  void UpdateCounts();
  void UpdatePreview();
  void SelectRow(int row);
  // The bytes of the source file `name`, or an explanation in `why`.
  bool ReadPage(const std::string& name, std::string& page, QString& why) const;
  // The suggestions of `name` alone, as the preview and the checks hand them to the
  // engine: a page costs its own rows, not the whole table's.
  quillmere::LinkSuggestions FileSuggestions(const std::string& name) const;

  quillmere::LinkSuggestions& suggestions_;
  const quillmere::ConversionJob& job_;
  // What the preview's links carry: the run's batch id, or a stand-in when the run
  // marks no links.
  std::string batch_;
  // Each file's rows (of the model), by their place in the file.
  std::unordered_map<std::string, std::vector<int>> fileRows_;
  QTimer* filterTimer_;
  QTimer* previewTimer_;
  QLabel* previewLabel_;
};
