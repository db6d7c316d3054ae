/*
 * Gathers what one file received in members reused from file to file, then moves it out as a
 * FileLinks. Counts sit in an array with a slot per keyword, and a side list names the slots in
 * use, so resetting and handing over walk that list, not the array. A record takes the current
 * line number, so NextLine must come before the links of its line. TakeFile ends by calling
 * BeginFile, which leaves the counter ready for the next file.
 */
#include "engine/run/LinkCounter.h"

#include <algorithm>

#include "engine/base/Text.h"

namespace quillmere {

LinkCounter::LinkCounter(std::size_t keywords, bool keepRecords, bool keepSuggestions)
    : inFile_(keywords, 0), keepRecords_(keepRecords), keepSuggestions_(keepSuggestions) {}

void LinkCounter::BeginFile() {
  // Must run before touched_ is cleared, as nothing else tells which slots hold a count.
  for (const std::uint32_t keyword : touched_) inFile_[keyword] = 0;
  touched_.clear();
  total_ = 0;
  line_ = 0;
  records_.clear();
  suggested_.reset();
  suggestions_ = {};
  encoding_.clear();
  leftAsItIs_ = false;
  invalidBytes_ = false;
  unwritableForms_ = 0;
  unwritableKeywords_.clear();
  pageLinks_.clear();
}

void LinkCounter::Suggest(std::string hash, SuggestedRows rows) {
  suggested_ = SuggestedFile{{}, std::move(hash)};
  suggestions_ = std::move(rows);
}

void LinkCounter::Add(std::uint32_t keyword, std::uint64_t links) {
  // A zero count would leave the slot at 0, so the next Add would list the keyword a second time.
  if (links == 0) return;
  if (inFile_[keyword] == 0) touched_.push_back(keyword);
  inFile_[keyword] += links;
  total_ += links;
}

void LinkCounter::Record(std::uint32_t keyword, std::uint32_t url, std::string_view text, std::size_t at,
                         std::size_t length, std::string_view form, bool generated) {
  // Compared first because the subtraction is unsigned and would wrap near the start of the text.
  std::size_t begin = at > kLinkContextBytes ? at - kLinkContextBytes : 0;
  std::size_t end = std::min(text.size(), at + length + kLinkContextBytes);
  // Whole UTF-8 characters only, so that the report stays readable text where the page
  // was, also where the text handed over was cut inside one.
  begin = WholeUtf8Start(text, begin, at);
  end = WholeUtf8End(text, at + length, end);
  records_.push_back(
      LinkRecord{line_, keyword, url, std::string(text.substr(begin, end - begin)), std::string(form), generated});
}

void LinkCounter::SetEncoding(std::string_view encoding, bool leftAsItIs, bool invalidBytes) {
  encoding_ = encoding;
  leftAsItIs_ = leftAsItIs;
  invalidBytes_ = invalidBytes;
}

void LinkCounter::Unwritable(std::uint32_t keyword, std::string_view form, bool generated) {
  ++unwritableForms_;
  // Skips only immediate repeats: 4, 4, 7, 4 is kept as 4, 7, 4, which TakeFile sorts and reduces
  // to 4, 7.
  if (unwritableKeywords_.empty() || unwritableKeywords_.back() != keyword) unwritableKeywords_.push_back(keyword);
  if (keepRecords_) records_.push_back(LinkRecord{0, keyword, kNoUrl, {}, std::string(form), generated, true});
}

LinkCounter::FileLinks LinkCounter::TakeFile() {
  FileLinks links;
  links.total = total_;
  // Keywords were listed in order of first link; sorting gives list order.
  std::sort(touched_.begin(), touched_.end());
  links.perKeyword.reserve(touched_.size());
  for (const std::uint32_t keyword : touched_) links.perKeyword.emplace_back(keyword, inFile_[keyword]);
  links.records = std::move(records_);
  records_ = {};
  links.suggested = std::move(suggested_);
  links.suggestions = std::move(suggestions_);
  suggestions_ = {};
  links.encoding = std::move(encoding_);
  links.leftAsItIs = leftAsItIs_;
  links.invalidBytes = invalidBytes_;
  links.unwritableForms = unwritableForms_;
  std::sort(unwritableKeywords_.begin(), unwritableKeywords_.end());
  unwritableKeywords_.erase(std::unique(unwritableKeywords_.begin(), unwritableKeywords_.end()), unwritableKeywords_.end());
  links.unwritableKeywords = std::move(unwritableKeywords_);
  unwritableKeywords_ = {};
  links.pageLinks = std::move(pageLinks_);
  pageLinks_ = {};
  // Needs touched_ still filled to zero the counts, which is why the list is read above and not
  // moved out.
  BeginFile();
  return links;
}

}  // namespace quillmere
