/*
 * Turns the compact rows of one file into Suggestion values with texts of their own. A row holds
 * positions and indices into shared texts; At looks them up and forms the id from the row's hash.
 */
#include "engine/SuggestedRows.h"

#include "engine/RunSummary.h"

namespace quillmere {

void FormatSuggestionId(std::uint64_t hash, char* out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out[0] = 'q';
  // Highest four bits first, with leading zeros kept: the hash 0x2f gives "q000000000000002f".
  // That is 17 characters, with no terminating zero.
  for (int i = 0; i < 16; ++i) out[1 + i] = kDigits[(hash >> (60 - 4 * i)) & 15];
}

std::string_view SuggestedRows::Url(const Row& row) const {
  // A page name has no URL line: its address lies in texts_ right behind the name.
  if (row.keyword == kPageName) return std::string_view(texts_).substr(row.named + row.namedSize, row.addressSize);
  return row.url == kNoUrl ? std::string_view() : std::string_view(urls_[row.url]);
}

Suggestion SuggestedRows::At(std::size_t index) const {
  const Row& row = rows_[index];
  char id[kSuggestionIdSize];
  FormatSuggestionId(row.id, id);
  return Suggestion{
      .id = std::string(id, sizeof id),
      .file = file_,
      .line = row.line,
      .column = row.column,
      .start = row.start,
      .end = row.end,
      .keyword = std::string(Keyword(row)),
      .found = std::string(Found(row)),
      .url = std::string(Url(row)),
      .context = std::string(Context(row)),
      .link = row.reason == SuggestionReason::kNone,
      .reason = row.reason,
  };
}

void SuggestedRows::AppendTo(std::vector<Suggestion>& rows) const {
  rows.reserve(rows.size() + rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) rows.push_back(At(i));
}

}  // namespace quillmere
