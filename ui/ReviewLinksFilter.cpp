#include "ReviewLinksFilter.h"

ReviewLinksFilter::ReviewLinksFilter(ReviewLinksModel* model, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model) {
  // Rows stay where they are while they are ticked and edited: a row that jumped away
  // under the pointer at a click would be hard to follow.
  setDynamicSortFilter(false);
  setSourceModel(model);
}

void ReviewLinksFilter::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  needle_ = text.isEmpty() ? nullptr : std::make_unique<ReviewLinksModel::Needle>(text);
  invalidateFilter();
}

std::vector<int> ReviewLinksFilter::ShownRows() const {
  std::vector<int> rows;
  const int count = rowCount();
  rows.reserve(static_cast<std::size_t>(count));
  for (int row = 0; row < count; ++row) rows.push_back(mapToSource(index(row, 0)).row());
  return rows;
}

bool ReviewLinksFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  return !needle_ || model_->RowMatches(sourceRow, *needle_);
}

bool ReviewLinksFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  return model_->Compare(left.row(), right.row(), left.column()) < 0;
}
