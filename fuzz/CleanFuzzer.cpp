// Feeds random pages (in UTF-8 and in the legacy encodings pages declare), keyword and
// URL lists and settings to the clean linking mode and stops when one of its promises
// breaks: taking the marked links out again gives the page back byte for byte, a second
// run over its own output changes nothing, and no inserted link lies inside another link.
// Now and then the page is one of a small site whose pages are linked to each other by
// their names (its own read from its start, the others' random): then no link leads to
// the page itself either. Considering every occurrence for a review changes nothing, and
// the rows it marks link, written as chosen links, give the run's bytes (links between
// pages too), and written in a suggestion file's CSV they read back as they were;
// outside a site, the suggestion rows' contexts, made from the visible text near the
// occurrences, are those of the page's whole visible text.

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>

#include "engine/base/SitePath.h"
#include "engine/clean/CleanLinker.h"
#include "engine/clean/ConsideredOccurrences.h"
#include "engine/clean/EncodedPage.h"
#include "engine/clean/HtmlTokenizer.h"
#include "engine/clean/PageEncoding.h"
#include "engine/clean/Unlinker.h"
#include "engine/review/SuggestionFile.h"
#include "engine/review/SuggestionWriter.h"
#include "engine/sites/PageNames.h"
#include "engine/sites/SiteNames.h"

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
  // Words of several scripts and spellings, which meet each other's caseless forms, beside
  // random bytes; the page may start with some of them too.
  static const char* const kWords[] = {
      "Stra\u00DFe", "STRASSE", "ss", "\u00DF", "GRO\u1E9E", "\u039B\u038C\u0393\u039F\u03A3", "\u03BB\u03CC\u03B3\u03BF\u03C2",
      "\u041C\u043E\u0441\u043A\u0432\u0430", "\u0130", "I", "\u0131", "i\u0307", "cafe\u0301", "CAF\u00C9", "e\u0301", "\u0301",
      "\u4E1C\u4EAC", "\u6771\u4EAC\u306B", "\u30B3\u30FC\u30D2\u30FC", "\u0E02\u0E49\u0E32\u0E27", "\u0645\u0631\u062D\u0628\u0627",
      "\u212A", "k", "\uFB01", "fi", "\u01C5", "\u2764\uFE0F", "\U0001F389", "&gt", "&gtBAR", "&pound=", "&#769;",
      // The same words in the legacy encodings a page may declare: 東京 in Shift_JIS,
      // EUC-JP and Big5, 东京 in GBK, École and Straße in windows-1252, Москва in KOI8-R,
      // λόγος in ISO-8859-7, 서울 in EUC-KR, "<p>東京" in UTF-16LE.
      "\x93\x8c\x8b\x9e", "\xc5\xec\xb5\xfe", "\xaa" "F\xa8\xca", "\xb6\xab\xbe\xa9", "\xc9" "cole", "Stra\xdf" "e",
      "\xed\xcf\xd3\xcb\xd7\xc1", "\xeb\xfc\xe3\xef\xf2", "\xbc\xad\xbf\xef", "<\0p\0>\0qg\xacN"};
  // How a page declares its encoding: nothing (UTF-8), a byte order mark, or a <meta>.
  static const char* const kDeclarations[] = {
      "", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "<meta charset=shift_jis>", "<meta charset=euc-jp>",
      "<meta charset=big5>", "<meta charset=gb2312>", "<meta charset=gb18030>", "<meta charset=latin1>",
      "<meta charset=koi8-r>", "<meta charset=iso-8859-7>", "<meta charset=euc-kr>", "<meta charset=iso-2022-jp>",
      "<meta http-equiv=content-type content='text/html; charset=windows-1251'>"};
  const auto word = [&] { return std::string(kWords[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kWords) - 1)]); };
  const int keywords = input.ConsumeIntegralInRange(0, 6);
  for (int i = 0; i < keywords; ++i) job.keywords.push_back(input.ConsumeBool() ? word() : input.ConsumeRandomLengthString(10));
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
  // The site: this page (under one of two names, the second none of the site's), and two
  // more pages named by random titles and keywords.
  const bool site = input.ConsumeBool();
  std::vector<ReadPage> pages;
  std::string output = "page.html";
  if (site) {
    options.linkPages = true;
    options.firstClaimWins = input.ConsumeBool();
    options.minNameLength = input.ConsumeIntegralInRange(0, 5);
    if (input.ConsumeBool()) output = "elsewhere/other.html";
    for (const char* name : {"a/b.html", "c d/x.html"}) {
      PageNames names;
      names.title = input.ConsumeBool() ? word() + " " + word() : input.ConsumeRandomLengthString(12);
      if (input.ConsumeBool()) names.keywords.push_back(word());
      if (input.ConsumeBool()) names.keywords.push_back(input.ConsumeRandomLengthString(6));
      pages.push_back({name, name, std::move(names)});
    }
  }
  std::string page =
      kDeclarations[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kDeclarations) - 1)];
  for (int words = input.ConsumeIntegralInRange(0, 8); words > 0; --words) page += word();
  page += input.ConsumeRemainingBytesAsString();
  if (site) {
    pages.insert(pages.begin(), ReadPage{"page.html", "page.html", ReadPageNames(page.substr(0, kPageNamesBytes))});
    auto map = std::make_shared<SiteMap>(MakeSiteMap(pages, options, job.keywords));
    // Now and then a cap: one link from this page to the second page, none to the third.
    if (state % 3 == 0) {
      map->capDecided = true;
      map->allowances = {{1, 0, 1}};
    }
    job.site = std::move(map);
  }

  CleanLinker linker(job);
  std::string once;
  linker.Link(page, output, state, SIZE_MAX, once);
  for (const CleanLinker::Inserted& link : linker.Links()) {
    if (link.page == kNoPage) continue;
    const std::optional<std::string> target =
        SiteFileOf(RelativeAddress(output, job.site->pages[link.page].output), output);
    if (!target || *target == output) Fail("a page links to itself");
  }
  // A second run over the output changes nothing. Under a cap, each run decides what a
  // page may still add from the links already there: after this one, nothing.
  ConversionJob again = job;
  if (job.site && job.site->capDecided) {
    auto decided = std::make_shared<SiteMap>(*job.site);
    decided->allowances.clear();
    again.site = std::move(decided);
  }
  CleanLinker relinker(again);
  std::string twice;
  relinker.Link(once, output, state, SIZE_MAX, twice);
  if (twice != once) Fail("a second run changed the output");
  // Considering every occurrence changes nothing, and the rows marked link, written as
  // the links chosen for a page (applying unedited suggestions), give the same bytes.
  linker.ConsiderAll(true);
  std::string considered;
  linker.Link(page, output, state, SIZE_MAX, considered);
  if (considered != once) Fail("considering every occurrence changed the output");
  const std::vector<Suggestion> rows = ConsideredOccurrences(linker.Text(), output, linker, job);
  // The rows, written in a suggestion file's CSV the way a run writes them and read back,
  // are what they were (cells of any bytes, quoted, guarded against formulas).
  {
    LinkSuggestions settings;
    settings.options.mode = LinkingMode::kClean;
    std::ostringstream csv;
    SuggestionWriter suggestions(csv, SuggestionFormat::kCsv, settings);
    SuggestedRows packed = PackedConsideredOccurrences(linker.Text(), output, linker, job);
    const SuggestedFile file{output, ""};
    if (output.size() % 2 == 0) suggestions.Prepare(file, packed);
    suggestions.AddFile(file, packed);
    suggestions.Finish();
    const std::vector<Suggestion> back = ParseSuggestions(csv.str(), SuggestionFormat::kCsv).rows;
    if (back.size() != rows.size()) Fail("the suggestion file read back holds another number of rows");
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Suggestion& a = rows[i];
      const Suggestion& b = back[i];
      if (std::tie(a.id, a.file, a.line, a.column, a.start, a.end, a.keyword, a.found, a.url, a.context, a.link,
                   a.reason) != std::tie(b.id, b.file, b.line, b.column, b.start, b.end, b.keyword, b.found, b.url,
                                         b.context, b.link, b.reason)) {
        Fail("a suggestion row read back from the file differs from the row written");
      }
    }
  }
  linker.ConsiderAll(false);
  std::vector<CleanLinker::Chosen> chosen;
  for (const Suggestion& row : rows) {
    if (row.link) chosen.push_back({row.start, row.end, row.url, row.found});
  }
  ConversionJob bare = job;
  bare.keywords.clear();
  bare.urls.clear();
  bare.site.reset();
  CleanLinker writer(bare);
  std::string applied;
  if (writer.LinkChosen(page, output, chosen, SIZE_MAX, applied)) Fail("a link the run makes does not fit as a chosen one");
  if (applied != once) Fail("the rows marked link, applied, give other bytes than the run");
  // A listener changes nothing, and every share it hears lies between 0 and 1.
  struct Listener final : Heartbeat {
    void Beat(double share) override {
      if (!(share >= 0.0 && share <= 1.0)) Fail("a heartbeat heard a share outside 0 to 1");
    }
  } listener;
  std::string heard;
  linker.Link(page, output, state, SIZE_MAX, heard, &listener);
  if (heard != once) Fail("a heartbeat changed the output");
  std::string unlinked;
  std::string unlinkedHeard;
  UnlinkMarked(once, unlinked);
  UnlinkMarked(once, unlinkedHeard, &listener);
  if (unlinkedHeard != unlinked) Fail("a heartbeat changed what unlinking gives");
  if (!site) {
    CleanLinker considering(job);
    considering.ConsiderAll(true);
    std::string considered;
    considering.Link(page, output, state, SIZE_MAX, considered);
    const std::vector<Suggestion> rows = ConsideredOccurrences(considering.Text(), "page.html", considering, job);
    const std::vector<std::string> whole = WholeTextContexts(considering.Text(), considering);
    if (rows.size() != whole.size()) Fail("a suggestion row has no context in the whole text");
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].context != whole[i]) Fail("a context differs from the whole visible text's");
    }
  }
  // (A page in another encoding is looked at in its text too, as the linker read it.)
  if (page.find("data-quillmere") == std::string::npos && linker.Text().find("data-quillmere") == std::string::npos) {
    std::string back;
    UnlinkMarked(once, back);
    if (back != page) Fail("unlinking did not give the page back");
    NestingCheck nesting;
    EncodedPage decoded;
    const PageEncoding encoding = DetectPageEncoding(once);
    const bool read = !encoding.IsUtf8() && decoded.Read(once, encoding.name, SIZE_MAX);
    TokenizeHtml(read ? decoded.Text() : std::string_view(once), nesting);
    if (nesting.nested) Fail("an inserted link lies inside another link");
  }
  return 0;
}
