#pragma once
// The classic linker's events counted in a LinkCounter: lines, links per keyword and,
// when the counter keeps them, each link with the text around it. Stopping is left to
// whoever derives from it.

#include "engine/RunSummary.h"
#include "engine/classic/LinkEvents.h"
#include "engine/run/LinkCounter.h"

namespace quillmere {

class CountingLinkEvents : public LinkEvents {
 public:
  explicit CountingLinkEvents(LinkCounter& links) : links_(links) {}

  void NextLine() override { links_.NextLine(); }
  void Linked(std::uint32_t keyword, std::uint64_t count) override { links_.Add(keyword, count); }
  std::size_t TextAround() const override { return links_.KeepsRecords() ? kLinkContextBytes : 0; }
  void LinkedAt(std::uint32_t keyword, std::uint32_t url, std::string_view text, std::size_t at,
                std::size_t length) override {
    links_.Record(keyword, url, text, at, length);
  }
  void BeforeKeyword() override {}

 private:
  LinkCounter& links_;
};

}  // namespace quillmere
