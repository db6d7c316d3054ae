#include "engine/run/LinkCounter.h"

#include <algorithm>

namespace quillmere {
namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

LinkCounter::LinkCounter(std::size_t keywords, bool keepRecords) : inFile_(keywords, 0), keepRecords_(keepRecords) {}

void LinkCounter::BeginFile() {
  for (const std::uint32_t keyword : touched_) inFile_[keyword] = 0;
  touched_.clear();
  total_ = 0;
  line_ = 0;
  records_.clear();
  pageLinks_.clear();
}

void LinkCounter::Add(std::uint32_t keyword, std::uint64_t links) {
  if (links == 0) return;
  if (inFile_[keyword] == 0) touched_.push_back(keyword);
  inFile_[keyword] += links;
  total_ += links;
}

void LinkCounter::Record(std::uint32_t keyword, std::uint32_t url, std::string_view text, std::size_t at,
                         std::size_t length, std::string_view form, bool generated) {
  std::size_t begin = at > kLinkContextBytes ? at - kLinkContextBytes : 0;
  std::size_t end = std::min(text.size(), at + length + kLinkContextBytes);
  // Whole UTF-8 characters only, so that the report stays readable text where the page was.
  while (begin < at && IsContinuationByte(text[begin])) ++begin;
  while (end > at + length && end < text.size() && IsContinuationByte(text[end])) --end;
  records_.push_back(
      LinkRecord{line_, keyword, url, std::string(text.substr(begin, end - begin)), std::string(form), generated});
}

LinkCounter::FileLinks LinkCounter::TakeFile() {
  FileLinks links;
  links.total = total_;
  std::sort(touched_.begin(), touched_.end());
  links.perKeyword.reserve(touched_.size());
  for (const std::uint32_t keyword : touched_) links.perKeyword.emplace_back(keyword, inFile_[keyword]);
  links.records = std::move(records_);
  records_ = {};
  links.pageLinks = std::move(pageLinks_);
  pageLinks_ = {};
  BeginFile();
  return links;
}

}  // namespace quillmere
