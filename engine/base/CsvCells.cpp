#include "engine/base/CsvCells.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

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

bool CsvReader::Next(std::vector<std::string_view>& cells) {
  cells.clear();
  if (at_ >= text_.size()) return false;
  ++record_;
  // A cell is a view into the text unless its quotes had to be undoubled (or bytes
  // follow its closing quote); those are put together in unquoted_, and their views made
  // once the record is read, when the pool no longer moves.
  std::vector<Cell>& found = found_;
  found.clear();
  std::size_t pooled = 0;
  auto pool = [&](Cell& cell) -> std::string& {
    if (cell.pooled == std::string::npos) {
      if (unquoted_.size() <= pooled) unquoted_.emplace_back();
      cell.pooled = pooled++;
      unquoted_[cell.pooled].assign(text_.substr(cell.start, cell.length));
    }
    return unquoted_[cell.pooled];
  };
  // Where the line that at_ is on ends (a quoted cell may hold line ends of its own).
  const char* const text = text_.data();
  auto lineEnd = [&](std::size_t from) {
    const void* lf = std::memchr(text + from, '\n', text_.size() - from);
    std::size_t end = lf == nullptr ? text_.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - text);
    const void* cr = std::memchr(text + from, '\r', end - from);
    if (cr != nullptr) end = static_cast<std::size_t>(static_cast<const char*>(cr) - text);
    return end;
  };
  std::size_t line = lineEnd(at_);
  while (true) {
    Cell cell{at_, 0, std::string::npos};
    const bool quoted = at_ < text_.size() && text_[at_] == '"';
    if (quoted) {
      cell.start = ++at_;
      while (true) {
        const std::size_t quote = text_.find('"', at_);
        if (quote == std::string_view::npos) {
          throw EInOutError(EINVAL, "row " + std::to_string(record_) + ": a quoted cell does not end");
        }
        const bool doubled = quote + 1 < text_.size() && text_[quote + 1] == '"';
        if (cell.pooled != std::string::npos) {
          unquoted_[cell.pooled].append(text_.substr(at_, quote + doubled - at_));
        } else if (doubled) {
          cell.length = quote + 1 - cell.start;
          pool(cell);
        } else {
          cell.length = quote - cell.start;
        }
        at_ = quote + 1 + doubled;
        if (!doubled) break;
      }
    }
    // Unquoted bytes, or what follows a quoted part up to the separator or line end.
    if (quoted) line = lineEnd(at_);
    const void* separator = std::memchr(text + at_, separator_, line - at_);
    const std::size_t stop =
        separator == nullptr ? line : static_cast<std::size_t>(static_cast<const char*>(separator) - text);
    if (!quoted) {
      cell.length = stop - cell.start;
    } else if (stop > at_) {
      pool(cell).append(text_.substr(at_, stop - at_));
    }
    at_ = stop;
    found.push_back(cell);
    const bool more = at_ < text_.size() && text_[at_] == separator_;
    if (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
    }
    if (!more) break;
  }
  for (const Cell& cell : found) {
    cells.push_back(cell.pooled != std::string::npos ? std::string_view(unquoted_[cell.pooled])
                                                     : text_.substr(cell.start, cell.length));
  }
  return true;
}

}  // namespace quillmere
