#pragma once
// Counts the links a worker inserts into one file, per keyword of the list, and (when a
// report asks for every link) keeps each link with its line and the text around it.
// When a run asks for suggestions, it also carries the file's considered occurrences to
// the reporter. One per thread, reused from file to file: starting a file costs what
// the last one touched, not the length of the keyword list.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/RunSummary.h"
#include "engine/review/SuggestedRows.h"
#include "engine/review/Suggestion.h"

namespace quillmere {

class LinkCounter {
 public:
  LinkCounter(std::size_t keywords, bool keepRecords, bool keepSuggestions = false);

  // What one file got.
  struct FileLinks {
    std::uint64_t total = 0;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> perKeyword;  // by list position, only those linked
    std::vector<LinkRecord> records;                                  // in the order they were made
    std::optional<SuggestedFile> suggested;  // with suggestions: the file's hash
    SuggestedRows suggestions;               // and what was considered in it
    // Clean mode, a page in another encoding (see FileTally).
    std::string encoding;
    bool leftAsItIs = false;
    bool invalidBytes = false;
    std::uint64_t unwritableForms = 0;
    std::vector<std::uint32_t> unwritableKeywords;  // by list position, each once
    std::vector<PageLinkTally> pageLinks;                             // to other pages of the site
  };

  // Forgets everything of the previous file; the next line is line 1.
  void BeginFile();
  // Called before each line of the source is converted.
  void NextLine() { ++line_; }

  bool KeepsRecords() const { return keepRecords_; }
  bool KeepsSuggestions() const { return keepSuggestions_; }
  // With suggestions: the file's content hash and every occurrence considered in it.
  void Suggest(std::string hash, SuggestedRows rows);

  // `links` links of keyword `keyword` were inserted.
  void Add(std::uint32_t keyword, std::uint64_t links);
  // One of them, when records are kept: its keyword occupies [at, at + length) of
  // `text`, which is the text it was linked in; `form` is the written form found (empty
  // when the keyword has no forms but itself) and `generated` marks a generated one.
  void Record(std::uint32_t keyword, std::uint32_t url, std::string_view text, std::size_t at, std::size_t length,
              std::string_view form = {}, bool generated = false);

  // Clean mode: the file is a page in `encoding`, another encoding than UTF-8.
  void SetEncoding(std::string_view encoding, bool leftAsItIs, bool invalidBytes);
  // A written form of keyword `keyword` that the file's encoding cannot write, so it was
  // not searched for there (a record too, when records are kept).
  void Unwritable(std::uint32_t keyword, std::string_view form = {}, bool generated = false);
  // The file is a page of the site, with these links to its other pages.
  void AddPageLinks(std::span<const PageLinkTally> links) { pageLinks_.assign(links.begin(), links.end()); }

  // Hands over what the file got and begins the next one.
  FileLinks TakeFile();

 private:
  std::vector<std::uint64_t> inFile_;  // per list position
  std::vector<std::uint32_t> touched_; // positions with a count in inFile_
  std::uint64_t total_ = 0;
  std::uint64_t line_ = 0;
  bool keepRecords_;
  bool keepSuggestions_;
  std::vector<LinkRecord> records_;
  std::optional<SuggestedFile> suggested_;
  SuggestedRows suggestions_;
  std::string encoding_;
  bool leftAsItIs_ = false;
  bool invalidBytes_ = false;
  std::uint64_t unwritableForms_ = 0;
  std::vector<std::uint32_t> unwritableKeywords_;
  std::vector<PageLinkTally> pageLinks_;
};

}  // namespace quillmere
