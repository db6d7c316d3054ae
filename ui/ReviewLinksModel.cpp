/*
 * Presents the suggestions as a flat table in which row n is suggestions.rows[n], and writes ticks
 * and edited URLs straight back into them. The number of ticked rows is counted once and then kept
 * in step by setData and SetLinks, so a change to a tick that goes around these two makes it
 * wrong. RowMatches and Compare serve the filter; they mostly work on the stored bytes rather than
 * through data(), because they run for very many rows at a time.
 */
#include "ReviewLinksModel.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <string_view>

namespace {

using quillmere::Suggestion;
using quillmere::SuggestionReason;

QString Text(std::string_view bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }

// Changes A to Z only and asks no locale. Bytes from 0x80 up pass unchanged, so multi-byte UTF-8
// characters stay whole.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `needle`, ASCII and lower-case, occurs in `text` in any ASCII case. Searching
// the bytes as they are spares turning every row into a QString at every key typed.
bool ContainsAscii(std::string_view text, std::string_view needle) {
  // Only the text's side is lowered, so an upper-case letter in the needle would never match. An
  // ASCII needle cannot match inside a multi-byte character, whose bytes are all 0x80 or above.
  return std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                     [](char a, char b) { return LowerAscii(a) == b; }) != text.end();
}

// Negative, zero or positive, as a sort needs. The first differing byte decides, and a text that
// is the beginning of the other comes first: "page" before "Page2", while "B" comes after "a".
int CompareAscii(std::string_view a, std::string_view b) {
  const auto [left, right] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                           [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
  if (left == a.end()) return right == b.end() ? 0 : -1;
  if (right == b.end()) return 1;
  // Compared as unsigned: where char is signed, the bytes of an accented letter are negative and
  // would sort before every ASCII character.
  return static_cast<unsigned char>(LowerAscii(*left)) < static_cast<unsigned char>(LowerAscii(*right)) ? -1 : 1;
}

// Needs only "<", so it serves single values and pairs alike.
template <class T>
int Order(const T& a, const T& b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

}  // namespace

ReviewLinksModel::ReviewLinksModel(quillmere::LinkSuggestions& suggestions, QObject* parent)
    : QAbstractTableModel(parent), suggestions_(suggestions) {
  CountLinks();
}

// A pass over all rows, made once by the constructor; later changes add or take away one at a
// time.
void ReviewLinksModel::CountLinks() {
  linkCount_ = static_cast<std::size_t>(
      std::count_if(suggestions_.rows.begin(), suggestions_.rows.end(), [](const Suggestion& row) { return row.link; }));
}

// The one reason that forbids a link. Rows skipped for other reasons may be ticked, and the check
// box, the flags and both ways of setting a tick go by this rule.
bool ReviewLinksModel::CanLink(const Suggestion& row) { return row.reason != SuggestionReason::kExistingLink; }

int ReviewLinksModel::rowCount(const QModelIndex& parent) const {
  // A valid parent asks for the children of a cell, and a flat table has none.
  return parent.isValid() ? 0 : static_cast<int>(suggestions_.rows.size());
}

int ReviewLinksModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant ReviewLinksModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Suggestion& row = Row(index.row());
  const bool skipped = row.reason != SuggestionReason::kNone;
  switch (role) {
    case Qt::CheckStateRole:
      // An empty value means no box is drawn, as opposed to Unchecked, which draws an empty one.
      if (index.column() != kLink || !CanLink(row)) return {};
      return row.link ? Qt::Checked : Qt::Unchecked;
    case Qt::DisplayRole:
    // Shares the display text, so the URL's editor opens with the whole URL, also when the column
    // cuts it off.
    case Qt::EditRole:
      switch (index.column()) {
        case kFile:
          return Text(row.file);
        case kLine:
          return QVariant::fromValue<qulonglong>(row.line);
        case kKeyword:
          return Text(row.keyword);
        case kUrl:
          return Text(row.url);
        case kContext:
          return Text(row.context);
        case kReason:
          return Text(quillmere::SuggestionReasonName(row.reason));
        default:
          return {};
      }
    case Qt::ToolTipRole:
      switch (index.column()) {
        case kLink:
          if (!CanLink(row)) return QStringLiteral("Inside a link of the page: no link can go there");
          return row.link ? QStringLiteral("Written as a link") : QStringLiteral("Left as it is");
        case kLine:
          return QStringLiteral("Line %1, column %2").arg(row.line).arg(row.column);
        case kKeyword:
          // The form found differs from the keyword line with variants, plurals or case.
          return row.found == row.keyword ? Text(row.keyword)
                                          : QStringLiteral("%1 (found as \"%2\")").arg(Text(row.keyword), Text(row.found));
        case kContext:
          return Text(row.context);
        case kReason:
          return skipped ? QStringLiteral("The run leaves it unlinked: %1").arg(Text(quillmere::SuggestionReasonName(row.reason)))
                         : QVariant();
        default:
          // The full text for two columns that are often too narrow for it.
          return index.column() == kUrl || index.column() == kFile ? data(index, Qt::DisplayRole) : QVariant();
      }
    case Qt::ForegroundRole:
      // What the run itself would leave unlinked is greyed, ticked or not; its box is
      // not, for it can be ticked like any other.
      if (!skipped || index.column() == kLink) return {};
      // Taken from the palette at each call, so a change of colour scheme is followed.
      return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    case Qt::TextAlignmentRole:
      if (index.column() == kLine) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    default:
      return {};
  }
}

// True means the value now holds, also when it held before.
bool ReviewLinksModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid()) return false;
  Suggestion& row = suggestions_.rows[static_cast<std::size_t>(index.row())];
  if (index.column() == kLink && role == Qt::CheckStateRole) {
    if (!CanLink(row)) return false;
    const bool link = value.value<Qt::CheckState>() == Qt::Checked;
    // No signal for a tick that changes nothing. More important, the count below moves by one
    // without looking, so it must be reached only on a real change.
    if (link == row.link) return true;
    row.link = link;
    link ? ++linkCount_ : --linkCount_;
    emit dataChanged(index, index, {Qt::CheckStateRole, Qt::ToolTipRole});
    emit LinkCountChanged(linkCount_);
    return true;
  }
  if (index.column() == kUrl && role == Qt::EditRole) {
    // Stored without surrounding blanks and otherwise as typed, even if empty; a ticked row
    // without a URL is refused when the dialog is accepted. Editing does not tick the row.
    row.url = value.toString().trimmed().toStdString();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
    return true;
  }
  return false;
}

Qt::ItemFlags ReviewLinksModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  // Matches what setData accepts, so no box can be clicked that would then refuse. The URL is
  // editable on each row, ticked or not.
  if (index.column() == kLink && CanLink(Row(index.row()))) flags |= Qt::ItemIsUserCheckable;
  if (index.column() == kUrl) flags |= Qt::ItemIsEditable;
  return flags;
}

QVariant ReviewLinksModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kLink:
      return QStringLiteral("Link");
    case kFile:
      return QStringLiteral("File");
    case kLine:
      return QStringLiteral("Line");
    case kKeyword:
      return QStringLiteral("Keyword");
    case kUrl:
      return QStringLiteral("URL");
    case kContext:
      return QStringLiteral("Context");
    case kReason:
      return QStringLiteral("Skipped because");
    default:
      return {};
  }
}

// Takes the model's row numbers in any order. A number given twice does no harm: the second time
// the row already has the wanted state and is passed over.
void ReviewLinksModel::SetLinks(std::span<const int> rows, bool link) {
  int first = -1, last = -1;
  for (const int r : rows) {
    Suggestion& row = suggestions_.rows[static_cast<std::size_t>(r)];
    if (row.link == link || !CanLink(row)) continue;
    row.link = link;
    link ? ++linkCount_ : --linkCount_;
    // The span covers changed rows only at its ends. Ticking 8, 3, 5 with 3 already ticked gives 5
    // to 8; rows 6 and 7 are announced too, which merely has them read again.
    first = first < 0 ? r : std::min(first, r);
    last = std::max(last, r);
  }
  if (first < 0) return;
  // One signal for the span: a signal per row would cost more than the change itself.
  emit dataChanged(index(first, kLink), index(last, kLink), {Qt::CheckStateRole, Qt::ToolTipRole});
  emit LinkCountChanged(linkCount_);
}

// Prepares the text once per filter change instead of once per row. A single character from 0x80
// up makes the whole text non-ASCII, and `ascii` is then not filled.
ReviewLinksModel::Needle::Needle(const QString& text) : text(text) {
  for (const QChar c : text) isAscii = isAscii && c.unicode() < 0x80;
  if (isAscii) ascii = text.toLower().toStdString();
}

// Each field is searched by itself, so text running from one column into the next does not match.
// `found` is searched although it appears only in the keyword's tooltip.
bool ReviewLinksModel::RowMatches(int r, const Needle& needle) const {
  const Suggestion& row = Row(r);
  const std::string_view fields[] = {row.file, row.keyword, row.found, row.url, row.context,
                                     quillmere::SuggestionReasonName(row.reason)};
  if (needle.isAscii) {
    return std::any_of(std::begin(fields), std::end(fields),
                       [&](std::string_view field) { return ContainsAscii(field, needle.ascii); });
  }
  // The slower way, needed because "É" and "é" differ in their bytes and only QString's comparison
  // treats them as one letter.
  return std::any_of(std::begin(fields), std::end(fields),
                     [&](std::string_view field) { return Text(field).contains(needle.text, Qt::CaseInsensitive); });
}

// Zero for equal rows, which leaves them in the order they had, as the filter's sort is stable.
int ReviewLinksModel::Compare(int left, int right, int column) const {
  const Suggestion& a = Row(left);
  const Suggestion& b = Row(right);
  switch (column) {
    case kLink:
      // False comes before true, so ascending order puts the unticked rows first.
      return Order(a.link, b.link);
    case kFile:
      return CompareAscii(a.file, b.file);
    case kLine:
      return Order(std::pair(a.line, a.column), std::pair(b.line, b.column));
    case kKeyword:
      return CompareAscii(a.keyword, b.keyword);
    case kUrl:
      return CompareAscii(a.url, b.url);
    case kContext:
      return CompareAscii(a.context, b.context);
    case kReason:
      // By the name shown rather than the enum's value, so the order agrees with what the column
      // reads.
      return CompareAscii(quillmere::SuggestionReasonName(a.reason), quillmere::SuggestionReasonName(b.reason));
    default:
      return 0;
  }
}
