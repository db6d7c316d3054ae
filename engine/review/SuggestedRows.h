#pragma once
// One file's suggestions as a run hands them over, packed: each row's numbers in one
// table, its texts (the form found, the context) in one buffer, and its keyword and URL
// as lines of the job's lists, so that a file of many thousand rows costs no string per
// row. Each row reads as the Suggestion it stands for; SuggestionWriter writes them
// straight into a suggestion file with the same bytes as those Suggestions.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/review/Suggestion.h"

namespace quillmere {

// Characters of a suggestion's id: "q" and 16 hexadecimal digits.
inline constexpr std::size_t kSuggestionIdSize = 17;
// Writes the id of hash `hash` at `out` (kSuggestionIdSize bytes).
void FormatSuggestionId(std::uint64_t hash, char* out);

class SuggestedRows {
 public:
  struct Row {
    std::uint64_t id;  // the hash the id is made of (FormatSuggestionId)
    std::uint64_t line;
    std::uint64_t column;
    std::uint64_t start;
    std::uint64_t end;
    std::size_t found;  // the form found: bytes [found, found + foundSize) of Texts()
    std::size_t context;
    std::uint32_t foundSize;
    std::uint32_t contextSize;
    std::uint32_t keyword;  // keyword line, or kPageName
    std::uint32_t url;      // URL line; kNoUrl when there is none
    SuggestionReason reason;
    // A page's name (the site's pages linked to each other) is no line of the lists: its
    // keyword is kPageName, and the name and the address its link takes (empty when it
    // has none) are bytes [named, named + namedSize) and the addressSize bytes after them
    // of Texts().
    std::size_t named = 0;
    std::uint32_t namedSize = 0;
    std::uint32_t addressSize = 0;
  };
  static constexpr std::uint32_t kPageName = UINT32_MAX;

  SuggestedRows() = default;
  // No rows yet, of the file `file`, naming lines of `keywords` and `urls`, which must
  // outlive these rows (a run's rows name its job's lists).
  SuggestedRows(std::string file, std::span<const std::string> keywords, std::span<const std::string> urls)
      : file_(std::move(file)), keywords_(keywords), urls_(urls) {}

  // The buffer the rows' texts lie in; a maker appends to it and gives rows its offsets.
  std::string& Texts() { return texts_; }
  const std::string& Texts() const { return texts_; }
  void Add(const Row& row) { rows_.push_back(row); }
  void Reserve(std::size_t rows) { rows_.reserve(rows); }

  const std::string& File() const { return file_; }
  // The lists the rows' keyword and URL lines are lines of.
  std::span<const std::string> KeywordLines() const { return keywords_; }
  std::span<const std::string> UrlLines() const { return urls_; }
  std::span<const Row> Rows() const { return rows_; }
  std::size_t Size() const { return rows_.size(); }
  bool Empty() const { return rows_.empty(); }

  std::string_view Keyword(const Row& row) const {
    return row.keyword == kPageName ? std::string_view(texts_).substr(row.named, row.namedSize)
                                    : std::string_view(keywords_[row.keyword]);
  }
  std::string_view Url(const Row& row) const;  // empty when there is none
  std::string_view Found(const Row& row) const { return std::string_view(texts_).substr(row.found, row.foundSize); }
  std::string_view Context(const Row& row) const {
    return std::string_view(texts_).substr(row.context, row.contextSize);
  }

  // The rows' bytes as a suggestion file's writer made them ahead (SuggestionWriter::
  // Prepare); empty until then.
  std::string_view Prepared() const { return {prepared_.get(), preparedSize_}; }
  void SetPrepared(std::unique_ptr<char[]> bytes, std::size_t size) {
    prepared_ = std::move(bytes);
    preparedSize_ = size;
  }

  // The row as a Suggestion.
  Suggestion At(std::size_t index) const;
  // Every row as a Suggestion, appended to `rows`.
  void AppendTo(std::vector<Suggestion>& rows) const;

 private:
  std::string file_;
  std::span<const std::string> keywords_;
  std::span<const std::string> urls_;
  std::vector<Row> rows_;
  std::string texts_;
  std::unique_ptr<char[]> prepared_;
  std::size_t preparedSize_ = 0;
};

}  // namespace quillmere
