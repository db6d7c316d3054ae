#include "engine/base/CsvCells.h"

#include <algorithm>
#include <cerrno>

#include "engine/EInOutError.h"

namespace quillmere {
namespace {

bool IsFormulaStart(char c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; }

// Whether `text` is "'" repeated `quotes` or more times and then a formula's first byte.
bool StartsLikeFormula(std::string_view text, std::size_t quotes) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == '\'') ++i;
  return i >= quotes && i < text.size() && IsFormulaStart(text[i]);
}

// (find_first_of would look each byte up in the set with a call of its own.)
bool NeedsQuotes(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
}

}  // namespace

void AppendCsvCell(std::string& row, std::string_view text) {
  const bool guard = !text.empty() && StartsLikeFormula(text, 0);
  if (!NeedsQuotes(text)) {
    if (guard) row += '\'';
    row += text;
    return;
  }
  row += '"';
  if (guard) row += '\'';
  for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos; text.remove_prefix(quote + 1)) {
    row.append(text.substr(0, quote + 1));
    row += '"';
  }
  row += text;
  row += '"';
}

std::string_view UnguardCsvCell(std::string_view cell) {
  if (StartsLikeFormula(cell, 1)) cell.remove_prefix(1);
  return cell;
}

bool CsvReader::Next(std::vector<std::string>& cells) {
  cells.clear();
  if (at_ >= text_.size()) return false;
  ++record_;
  std::string cell;
  while (true) {
    if (at_ < text_.size() && text_[at_] == '"') {
      ++at_;
      while (true) {
        const std::size_t quote = text_.find('"', at_);
        if (quote == std::string_view::npos) {
          throw EInOutError(EINVAL, "row " + std::to_string(record_) + ": a quoted cell does not end");
        }
        cell.append(text_.substr(at_, quote - at_));
        at_ = quote + 1;
        if (at_ < text_.size() && text_[at_] == '"') {
          cell += '"';
          ++at_;
          continue;
        }
        break;
      }
    }
    // Unquoted bytes, or what follows a quoted part up to the separator or line end.
    std::size_t stop = at_;
    while (stop < text_.size() && text_[stop] != separator_ && text_[stop] != '\n' && text_[stop] != '\r') ++stop;
    cell.append(text_.substr(at_, stop - at_));
    at_ = stop;
    cells.push_back(std::move(cell));
    cell.clear();
    if (at_ >= text_.size()) return true;
    const char c = text_[at_++];
    if (c == separator_) continue;
    if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
    return true;
  }
}

}  // namespace quillmere
