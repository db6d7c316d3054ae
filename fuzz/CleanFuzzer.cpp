// Feeds random pages, keyword and URL lists and settings to the clean linking mode and
// stops when one of its promises breaks: taking the marked links out again gives the
// page back byte for byte, a second run over its own output changes nothing, and no
// inserted link lies inside another link.

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "engine/clean/CleanLinker.h"
#include "engine/clean/HtmlTokenizer.h"
#include "engine/clean/Unlinker.h"

namespace {

// Notes a marked <a> start tag met while another <a> is open (outside svg and math,
// where <a> is an element of their own); inserted links never nest.
class NestingCheck : public quillmere::HtmlVisitor {
 public:
  void OnText(std::size_t, std::size_t, quillmere::HtmlTextKind) override {}
  void OnTag(const quillmere::HtmlTag& tag) override {
    if (tag.name == "svg" || tag.name == "math") {
      if (tag.isEnd && foreign > 0) --foreign;
      if (!tag.isEnd && !tag.selfClosing) ++foreign;
      return;
    }
    if (tag.name != "a") return;
    // An </a> ends the link even inside svg, as a browser's tree builder has it.
    if (tag.isEnd) {
      open = false;
      return;
    }
    if (foreign > 0) return;
    bool marked = false;
    for (const quillmere::HtmlAttribute& attribute : tag.attributes) marked |= attribute.name == "data-quillmere";
    if (marked && open) nested = true;
    open = true;
  }
  int foreign = 0;
  bool open = false;
  bool nested = false;
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillmere;
  FuzzedDataProvider input(data, size);
  ConversionJob job;
  const int keywords = input.ConsumeIntegralInRange(0, 6);
  for (int i = 0; i < keywords; ++i) job.keywords.push_back(input.ConsumeRandomLengthString(10));
  const int urls = input.ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < urls; ++i) job.urls.push_back(input.ConsumeRandomLengthString(8));
  ConversionOptions& options = job.options;
  options.mode = LinkingMode::kClean;
  options.openInNewWindow = input.ConsumeBool();
  options.hideStatusLink = input.ConsumeBool();
  options.onlyWithinBody = input.ConsumeBool();
  options.insertLineBreaks = input.ConsumeBool();
  options.wholeWords = input.ConsumeBool();
  options.ignoreCase = input.ConsumeBool();
  options.maxPerKeyword = input.ConsumeIntegralInRange(0, 3);
  options.maxPerUrl = input.ConsumeIntegralInRange(0, 3);
  options.maxPerFile = input.ConsumeIntegralInRange(0, 3);
  options.pairUrls = input.ConsumeBool();
  options.noFollow = input.ConsumeBool();
  if (input.ConsumeBool()) options.skippedElements = {"p", "b", "li"};
  // Written forms: "|" in the random keywords separates variants, "!" keeps a form as it is.
  options.variants = input.ConsumeBool();
  if (input.ConsumeBool()) options.plurals = "en";
  const std::uint32_t state = input.ConsumeIntegral<std::uint32_t>();
  const std::string page = input.ConsumeRemainingBytesAsString();

  CleanLinker linker(job);
  std::string once;
  linker.Link(page, "page.html", state, SIZE_MAX, once);
  std::string twice;
  linker.Link(once, "page.html", state, SIZE_MAX, twice);
  if (twice != once) Fail("a second run changed the output");
  if (page.find("data-quillmere") == std::string::npos) {
    std::string back;
    UnlinkMarked(once, back);
    if (back != page) Fail("unlinking did not give the page back");
    NestingCheck nesting;
    TokenizeHtml(once, nesting);
    if (nesting.nested) Fail("an inserted link lies inside another link");
  }
  return 0;
}
