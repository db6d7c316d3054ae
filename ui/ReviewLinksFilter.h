#pragma once
// What the review table shows of its model: the rows whose file, keyword, form found,
// URL, context or reason hold the filter's text, in any case (all rows for an empty
// text), sorted by the column the user chose. A row keeps its place when it is ticked or
// its URL changes; only a new filter or sort moves rows.

#include <QSortFilterProxyModel>
#include <QString>

#include <memory>
#include <vector>

#include "ReviewLinksModel.h"

class ReviewLinksFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit ReviewLinksFilter(ReviewLinksModel* model, QObject* parent = nullptr);

  // Shows the rows that hold `text`.
  void SetText(const QString& text);
  const QString& Text() const { return text_; }

  // The model's rows shown, top to bottom.
  std::vector<int> ShownRows() const;

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  ReviewLinksModel* model_;
  QString text_;
  std::unique_ptr<ReviewLinksModel::Needle> needle_;
};
