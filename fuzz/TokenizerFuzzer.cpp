// Feeds random bytes to the HTML tokenizer as a page. Its calls must cover the page in
// order, without overlapping or touching text runs, with tags that begin with "<" and end
// with ">", lower-case names and attributes inside their tags; and where text and comments
// lie must agree with Gumbo, an HTML5 parser, as far as Gumbo can judge. The judge is the
// one of the tokenizer's tests (tests/support/GumboJudge.h).

#include <gumbo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/clean/HtmlTokenizer.h"
#include "tests/support/GumboJudge.h"

namespace quillmere {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// Checks the promises of the calls, whatever the page holds.
class CallCheck : public HtmlVisitor {
 public:
  explicit CallCheck(std::string_view page) : page_(page) {}

  void OnText(std::size_t start, std::size_t end, HtmlTextKind) override {
    if (lastWasText_ && start == covered_) Fail("two text runs touch at " + std::to_string(start));
    Cover(start, end);
    lastWasText_ = true;
  }

  void OnTag(const HtmlTag& tag) override {
    Cover(tag.start, tag.end);
    lastWasText_ = false;
    if (tag.end - tag.start < 3 || page_[tag.start] != '<' || page_[tag.end - 1] != '>') Fail("a tag's bounds");
    if (std::any_of(tag.name.begin(), tag.name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
      Fail("a name not in lower case");
    }
    std::size_t after = tag.start;
    for (const HtmlAttribute& attribute : tag.attributes) {
      const std::size_t nameStart = static_cast<std::size_t>(attribute.name.data() - page_.data());
      if (nameStart <= after || attribute.valueStart < nameStart + attribute.name.size() ||
          attribute.valueEnd < attribute.valueStart || attribute.valueEnd >= tag.end) {
        Fail("an attribute out of place at " + std::to_string(nameStart));
      }
      if (attribute.quote != 0 &&
          (page_[attribute.valueStart - 1] != attribute.quote || page_[attribute.valueEnd] != attribute.quote)) {
        Fail("a quoted value without its quotes at " + std::to_string(attribute.valueStart));
      }
      after = std::max(nameStart, attribute.valueEnd);
    }
  }

  void OnSkipped(std::size_t start, std::size_t end, HtmlSkipKind) override {
    Cover(start, end);
    lastWasText_ = false;
  }

  void Finish() const {
    if (covered_ != page_.size()) Fail("the calls end before the page, at " + std::to_string(covered_));
  }

 private:
  void Cover(std::size_t start, std::size_t end) {
    if (start != covered_ || end <= start || end > page_.size()) {
      Fail("calls out of order, overlapping or empty at " + std::to_string(start));
    }
    covered_ = end;
  }

  std::string_view page_;
  std::size_t covered_ = 0;
  bool lastWasText_ = false;
};

using support::GumboJudge;
using support::Roles;

}  // namespace
}  // namespace quillmere

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillmere;
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  CallCheck check(page);
  TokenizeHtml(page, check);
  check.Finish();
  for (std::string_view part = page;;) {
    Roles roles(part.size());
    TokenizeHtml(part, roles);
    GumboJudge judge(part, roles);
    if (judge.Cut() < part.size()) {
      part = part.substr(0, judge.Cut());
      continue;
    }
    const std::string verdict = judge.Verdict();
    if (!verdict.empty()) Fail("the tokenizer and Gumbo differ: " + verdict);
    return 0;
  }
}
