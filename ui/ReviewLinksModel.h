#pragma once
// The rows of a review of links as a table: one row per occurrence a clean run found,
// with a check box that is the row's decision (ticked: written as a link), its file,
// line, keyword, URL (editable), the visible text around it and, for the occurrences
// the run skips, the reason (those rows are greyed). It works on the suggestions in
// place, so that what the table shows is what is written, and stays fast for hundreds
// of thousands of rows: nothing is kept per row but the suggestion itself.

#include <QAbstractTableModel>
#include <QString>

#include <cstddef>
#include <span>
#include <string>

#include "engine/review/Suggestion.h"

class ReviewLinksModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kLink, kFile, kLine, kKeyword, kUrl, kContext, kReason, kColumnCount };

  // Shows and edits `suggestions`, which must outlive the model and change only through it.
  explicit ReviewLinksModel(quillmere::LinkSuggestions& suggestions, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  const quillmere::LinkSuggestions& Suggestions() const { return suggestions_; }
  const quillmere::Suggestion& Row(int row) const { return suggestions_.rows[static_cast<std::size_t>(row)]; }

  // Whether a row may be ticked: a row inside a link of the page may not (a link cannot
  // go inside another).
  static bool CanLink(const quillmere::Suggestion& row);
  // The rows ticked, over the whole table.
  std::size_t LinkCount() const { return linkCount_; }
  // Ticks or unticks each of `rows` that can take a link, with one change signal for
  // them all.
  void SetLinks(std::span<const int> rows, bool link);

  // A filter's text, made ready once for every row it is matched with.
  struct Needle {
    explicit Needle(const QString& text);
    QString text;
    std::string ascii;  // lower-cased, when the text is ASCII; then searched as bytes
    bool isAscii = true;
  };
  // Whether `needle` (not empty) occurs in the row's file, keyword, form found, URL,
  // context or reason, in any case.
  bool RowMatches(int row, const Needle& needle) const;
  // Orders rows by `column` as the table sorts them: -1, 0 or 1.
  int Compare(int left, int right, int column) const;

 signals:
  void LinkCountChanged(std::size_t count);

 private:
  void CountLinks();

  quillmere::LinkSuggestions& suggestions_;
  std::size_t linkCount_ = 0;
};
