#pragma once
// Links one page the clean way: keywords only in the text a reader sees (see PageMap),
// whole words in every script, under ignoreCase Unicode's caseless matching (see
// CaselessText), never cutting a character or a reference, leftmost first and the longest at one place, within the per-file limits,
// with links already in the page counted; every other byte stays as it was. A page in
// another encoding than UTF-8 (see PageEncoding) is read and linked as text and written
// in its own bytes, the inserted markup in its encoding (see EncodedPage).
// With options.linkPages the names of the site's pages (job.site) are keywords too, after
// the keyword lines, each linking to its page by a relative address (see PageLinks).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ConversionJob.h"
#include "engine/review/Suggestion.h"
#include "engine/base/Heartbeat.h"
#include "engine/keywords/KeywordForms.h"
#include "engine/keywords/KeywordIndex.h"
#include "engine/clean/CaselessText.h"
#include "engine/clean/EncodedPage.h"
#include "engine/clean/PageEncoding.h"
#include "engine/clean/PageFormat.h"
#include "engine/clean/PageLinks.h"
#include "engine/clean/PageMap.h"

namespace quillmere {

class CleanLinker {
 public:
  // Prepares the job's lists; the job must outlive the linker. A copy shares what was
  // prepared and can work on another thread. Every mark carries `batch`
  // (data-quillmere="ID"), or the job's batch when `batch` is empty; with neither, the
  // bare attribute. Throws EInOutError.
  explicit CleanLinker(const ConversionJob& job, std::string_view batch = {});
  CleanLinker(const CleanLinker& other);
  CleanLinker& operator=(const CleanLinker&) = delete;
  ~CleanLinker();

  // Appends the linked `page` to `out`. `outputName` is the name the page is written
  // under, a path in a tree run (no link to a URL ending in its file name; addresses
  // resolve against its folder); `fileState` is the generator state
  // the page's URL draws start from. Throws std::bad_alloc, before it writes anything,
  // when the output would be longer than `limit` bytes, or the text of a page in another
  // encoding would take more than that to hold. Returns the links inserted.
  // `heart`, when given, hears how far it has come and may stop it by throwing (`out`
  // then holds part of the page).
  std::size_t Link(std::string_view page, std::string_view outputName, std::uint32_t fileState,
                   std::size_t limit, std::string& out, Heartbeat* heart = nullptr);

  // The format the following pages are read and linked in (HTML until told otherwise);
  // `format` must outlive the linker's use of it.
  void UseFormat(const PageFormat& format) { format_ = &format; }
  const PageFormat& Format() const { return *format_; }

  // Things the user should hear once per run (such as keywords that have no URL).
  const std::vector<std::string>& Warnings() const;

  // The links the last Link() inserted, in page order: the bytes [start, end) of the
  // page's text (see Text()) went into a link for the keyword at list position
  // `keyword` to URL line `url`, found as its written form `form` (see Forms()). A link
  // to a page of the site has `keyword` FirstPageName() + its place in
  // SiteMap::keywords, no URL line (kNoUrl) and the page in `page`.
  struct Inserted {
    std::size_t start;
    std::size_t end;
    std::uint32_t keyword;
    std::uint32_t url;
    std::uint32_t form;
    std::uint32_t page = kNoPage;
  };
  const std::vector<Inserted>& Links() const { return page_.links; }

  // The written forms searched for, with the keyword line each stands for (the site's
  // names are not among them).
  const KeywordForms& Forms() const { return *forms_; }

  // Every occurrence the last Link() considered, when asked for (ConsiderAll): those it
  // linked and those it left, with why, in page order (at one place the longest first):
  // the occurrences in the text a reader sees (PageMap's linkable and shaded text) that
  // cut no character or reference. `url` is the URL line it links to or would (kNoUrl
  // when none). The site's names are among them as in Links(), with the page they link
  // to or would in `page` (kNoPage where there is none to offer: an ambiguous name, the
  // page's own, an address that would not resolve). Asking costs nothing while it is off.
  struct Considered {
    std::size_t start;
    std::size_t end;
    std::uint32_t keyword;  // keyword line, or FirstPageName() + its place in SiteMap::keywords
    std::uint32_t form;     // written form (see Forms()), or Forms().Size() + the name's place
    std::uint32_t url;
    SuggestionReason reason;  // kNone: linked
    std::uint32_t page = kNoPage;
  };
  void ConsiderAll(bool on) { considering_ = on; }
  const std::vector<Considered>& ConsideredOccurrences() const { return page_.considered; }

  // The last page's map (with its shaded text while ConsiderAll is on).
  const PageMap& Map() const { return map_; }

  // A link to write: bytes [start, end) of the page, to `url`.
  struct Chosen {
    std::size_t start;
    std::size_t end;
    std::string_view url;
    std::string_view found;  // the text there, as the suggestion saw it
  };
  // Why chosen link number `index` cannot go where it is.
  struct Misfit {
    std::size_t index;
    std::string why;
  };
  // As Link(), but with exactly the links `chosen` (in page order, none overlapping
  // another) instead of those the linker would choose; everything else (line breaks,
  // renamed addresses, the markup) as Link() writes it. A link may go in linkable
  // text, or in text that only a skipped element or the body rule keeps unlinked; it
  // may cut no character or reference. Returns the first that does not fit, having
  // written nothing; otherwise nothing, with Links() the links written (keyword 0, url
  // its place in `chosen`).
  std::optional<Misfit> LinkChosen(std::string_view page, std::string_view outputName, std::span<const Chosen> chosen,
                                   std::size_t limit, std::string& out, Heartbeat* heart = nullptr);
  // How the last Link() read its page.
  struct Reading {
    PageEncoding encoding;
    bool decoded = false;       // through its encoding; Text() is its text in UTF-8
    bool leftAsItIs = false;    // in an encoding that links cannot be written into
                                // without changing other bytes: the output is the page
    bool invalidBytes = false;  // decoded, with bytes not valid in the encoding
    // The written forms (see Forms()) not searched for, as they cannot be written in the
    // page's encoding.
    std::span<const std::uint32_t> unwritableForms;
  };
  const Reading& LastReading() const { return page_.reading; }
  // The last page's text, which the offsets of Links() count in: the page itself, or
  // the text of a page that was decoded.
  std::string_view Text() const { return page_.text; }
  // The offset in the last page's own bytes of offset `at` of its text.
  std::size_t PageOffset(std::size_t at) const { return page_.reading.decoded ? encoded_.PageOffset(at) : at; }
  // The keyword number of the site's first name: the number of keyword lines.
  std::uint32_t FirstPageName() const { return firstPageName_; }
  // The site's pages, when the run links them to each other; else null.
  const std::shared_ptr<const PageLinks>& Pages() const { return pages_; }
  // Takes `pages` instead (the same site with its cap decided); before any copy is made.
  void UsePages(std::shared_ptr<const PageLinks> pages) { pages_ = std::move(pages); }
  // The links between the last page linked and the other pages of the site, those it had
  // and those inserted, by page (empty when the page is none of the site's).
  const std::vector<PageLinkTally>& PageTallies() const { return page_.pageTallies; }

 private:
  struct Prepared;
  struct Occurrence {
    std::size_t start;
    std::size_t end;
    std::uint32_t keyword;  // distinct keyword
    // While considering: why no link may go where it stands (kNone: one may).
    SuggestionReason where = SuggestionReason::kNone;
  };

  // Forms that cannot be written in one encoding: their numbers, and per distinct
  // keyword whether its form is one of them.
  struct Unwritable {
    std::vector<std::uint32_t> forms;
    std::vector<bool> keywords;
  };

  // Reads `page` (see Reading) into page_.text; false when the page is left as it is.
  bool ReadPage(std::string_view page, std::size_t limit);
  // Where a page's link goes, from its bytes' offsets to its text's (see PageOffset).
  std::size_t TextOffset(std::size_t at) const;
  const Unwritable& UnwritableIn(std::string_view encoding);
  void CountExistingLinks();
  void MapFor(std::string_view outputName, Heartbeat* heart);  // maps page_.text
  // Whether the name of keyword line `line` (a page name), found on the page being
  // linked, may link to `page` there: every reason a page name is not linked is decided
  // here.
  // `insideOwnName`: the occurrence lies within an occurrence of one of the page's own
  // names, which stay as they are.
  PageLinks::Refusal PageLinkRefusal(std::uint32_t line, std::uint32_t page, bool insideOwnName) const;
  void TallyPageLinks();
  void FindOccurrences(std::string_view page, Heartbeat* heart);
  template <typename Run>
  void Sift(std::string_view page, const std::vector<Run>& runs, bool folded, Pulse& pulse);
  void Consider(const Occurrence& occurrence, std::uint32_t url, SuggestionReason reason);
  // Keeps an occurrence of a page's name, with the page it would link to where there is one.
  void ConsiderPageName(const Occurrence& occurrence, SuggestionReason reason);
  SuggestionReason NoUrlReason(std::uint32_t keyword) const;
  std::uint32_t UrlFor(std::uint32_t keyword);
  bool WithinLimits(std::uint32_t keyword, std::uint32_t url) const;
  // Gathers the page's edits (links, line breaks, renamed addresses) and splices them in.
  void Write(std::string_view page, std::size_t limit, std::string& out, Heartbeat* heart);
  // Where a link to a URL line or a page of the site opens and closes, in the page's
  // format.
  struct LinkEnds {
    std::string_view open;
    std::string_view close;
  };
  LinkEnds EndsOf(std::size_t link, std::vector<std::string>& made);

  std::shared_ptr<const Prepared> prepared_;
  std::shared_ptr<const PageLinks> pages_;
  std::uint32_t firstPageName_ = 0;
  // The index searches written forms; limits, URLs and reports go by keyword line.
  std::shared_ptr<const KeywordForms> forms_;
  CaselessText caseless_;  // before index_, which is built from its forms
  KeywordIndex index_;
  bool considering_ = false;
  const PageFormat* format_;
  // A format's own markup per URL line, made when a page of that format is first written.
  const PageFormat* markupFormat_ = nullptr;
  std::vector<PageFormat::Markup> formatMarkup_;
  std::unordered_map<std::string, Unwritable> unwritable_;  // by encoding

  // What the linker knows of the page it links: how it was read, where it goes, what it
  // links and counts there. Reset() empties it before every page; the counters, sized
  // for the lists, are cleared through the entries a page touched, so that a page costs
  // what it links rather than what the lists hold.
  struct PageState {
    PageState() = default;
    // Counters for `lines` keyword lines (the site's names among them), `urls` distinct
    // URLs and the site's `pages`.
    PageState(std::size_t lines, std::size_t urls, std::size_t pages);
    void Reset();

    Reading reading;
    std::string_view text;                            // the page, or the text it was decoded to
    const std::vector<bool>* notSearched = nullptr;   // per distinct keyword: unwritable here
    std::size_t untouched = 0;                        // text before this holds the page's encoding declaration
    const std::vector<std::uint32_t>* selfUrls = nullptr;  // URL lines that lead to the page itself, sorted
    std::uint32_t fileState = 0;                      // the generator state its URL draws start from
    std::string_view outputName;                      // the page's path in the destination
    std::vector<Inserted> links;
    std::vector<Considered> considered;
    std::vector<std::string> chosenTags;    // per link of LinkChosen: its opening tag
    std::vector<std::string> chosenCloses;  // and, in a format of its own markup, its close
    std::size_t fileLinks = 0;
    std::vector<std::uint32_t> keywordLinks;  // per keyword line standing for its forms
    std::vector<std::uint32_t> urlLinks;      // per distinct URL
    std::vector<std::uint32_t> chosenUrl;     // per keyword line; kUnknown until drawn
    std::vector<std::uint32_t> touchedKeywords;
    std::vector<std::uint32_t> touchedUrls;
    // With the site's pages linked to each other.
    std::uint32_t thisPage = kNoPage;          // the page being linked
    bool baseElsewhere = false;                // its <base href> leads away from its folder
    std::vector<std::uint32_t> pageNew;        // per page: links inserted to it
    std::vector<std::uint32_t> pageExisting;   // per page: links to it already there
    std::vector<std::uint32_t> touchedPages;
    std::vector<PageLinkTally> pageTallies;
  };
  PageState page_;

  // Room the passes over a page fill again for each page that is linked.
  EncodedPage encoded_;  // the text of a page in another encoding
  PageMap map_;
  std::vector<std::uint32_t> selfAndEmpty_;  // URL lines to the page itself and empty ones, when it has both
  std::vector<KeywordIndex::Match> matches_;
  std::vector<CaselessText::Range> foldRanges_;
  // The occurrences that may be linked, in the order they are linked; while considering,
  // among them those that stand where no link may go, so that all come in page order.
  std::vector<Occurrence> candidates_;
};

}  // namespace quillmere
