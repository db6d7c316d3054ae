#pragma once
// Links one page the clean way: keywords only in the text a reader sees (see PageMap),
// whole words in every script, under ignoreCase Unicode's caseless matching (see
// CaselessText), never cutting a character or a reference, leftmost first and the longest at one place, within the per-file limits,
// with links already in the page counted; every other byte stays as it was. With
// options.linkPages the names of the site's pages (job.site) are keywords too, after the
// keyword lines, each linking to its page by a relative address (see PageLinks).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ConversionJob.h"
#include "engine/base/Heartbeat.h"
#include "engine/keywords/KeywordForms.h"
#include "engine/keywords/KeywordIndex.h"
#include "engine/clean/CaselessText.h"
#include "engine/clean/PageLinks.h"
#include "engine/clean/PageMap.h"

namespace quillmere {

class CleanLinker {
 public:
  // Prepares the job's lists; the job must outlive the linker. A copy shares what was
  // prepared and can work on another thread. Throws EInOutError.
  explicit CleanLinker(const ConversionJob& job);
  CleanLinker(const CleanLinker& other);
  CleanLinker& operator=(const CleanLinker&) = delete;
  ~CleanLinker();

  // Appends the linked `page` to `out`. `outputName` is the name the page is written
  // under, a path in a tree run (no link to a URL ending in its file name; addresses
  // resolve against its folder); `fileState` is the generator state
  // the page's URL draws start from. Throws std::bad_alloc, before it writes anything,
  // when the output would be longer than `limit` bytes. Returns the links inserted.
  // `heart`, when given, hears how far it has come and may stop it by throwing (`out`
  // then holds part of the page).
  std::size_t Link(std::string_view page, std::string_view outputName, std::uint32_t fileState,
                   std::size_t limit, std::string& out, Heartbeat* heart = nullptr);

  // Things the user should hear once per run (such as keywords that have no URL).
  const std::vector<std::string>& Warnings() const;

  // The links the last Link() inserted, in page order: the page's bytes [start, end)
  // went into a link for the keyword at list position `keyword` to URL line `url`,
  // found as its written form `form` (see Forms()). A link to a page of the site has
  // `keyword` FirstPageName() + its place in SiteMap::keywords, no URL line (kNoUrl) and
  // the page in `page`.
  struct Inserted {
    std::size_t start;
    std::size_t end;
    std::uint32_t keyword;
    std::uint32_t url;
    std::uint32_t form;
    std::uint32_t page = kNoPage;
  };
  const std::vector<Inserted>& Links() const { return links_; }

  // The written forms searched for, with the keyword line each stands for (the site's
  // names are not among them).
  const KeywordForms& Forms() const { return *forms_; }

  // The keyword number of the site's first name: the number of keyword lines.
  std::uint32_t FirstPageName() const { return firstPageName_; }
  // The site's pages, when the run links them to each other; else null.
  const std::shared_ptr<const PageLinks>& Pages() const { return pages_; }
  // Takes `pages` instead (the same site with its cap decided); before any copy is made.
  void UsePages(std::shared_ptr<const PageLinks> pages) { pages_ = std::move(pages); }
  // The links between the last page linked and the other pages of the site, those it had
  // and those inserted, by page (empty when the page is none of the site's).
  const std::vector<PageLinkTally>& PageTallies() const { return pageTallies_; }

 private:
  struct Prepared;
  struct Occurrence {
    std::size_t start;
    std::size_t end;
    std::uint32_t keyword;  // distinct keyword
  };

  void CountExistingLinks();
  // Whether the name of keyword line `line` (a page name), found on the page being
  // linked, may link to `page` there: every reason a page name is not linked is decided
  // here.
  // `insideOwnName`: the occurrence lies within an occurrence of one of the page's own
  // names, which stay as they are.
  PageLinks::Refusal PageLinkRefusal(std::uint32_t line, std::uint32_t page, bool insideOwnName) const;
  void TallyPageLinks();
  void FindOccurrences(std::string_view page, Heartbeat* heart);
  std::uint32_t UrlFor(std::uint32_t keyword);
  bool WithinLimits(std::uint32_t keyword, std::uint32_t url) const;
  void Write(std::string_view page, std::size_t limit, std::string& out, Heartbeat* heart) const;
  void ResetFileState();

  std::shared_ptr<const Prepared> prepared_;
  std::shared_ptr<const PageLinks> pages_;
  std::uint32_t firstPageName_ = 0;
  // The index searches written forms; limits, URLs and reports go by keyword line.
  std::shared_ptr<const KeywordForms> forms_;
  CaselessText caseless_;  // before index_, which is built from its forms
  KeywordIndex index_;

  // Per page.
  const std::vector<std::uint32_t>* selfUrls_ = nullptr;  // URL lines that end in the page's name
  std::uint32_t fileState_ = 0;
  std::string_view outputName_;  // the page's path in the destination
  PageMap map_;
  std::vector<KeywordIndex::Match> matches_;
  std::vector<CaselessText::Range> foldRanges_;
  std::vector<Occurrence> candidates_;
  std::vector<Inserted> links_;
  std::vector<std::uint32_t> keywordLinks_;  // per keyword line standing for its forms
  std::vector<std::uint32_t> urlLinks_;      // per distinct URL
  std::vector<std::uint32_t> chosenUrl_;     // per keyword line; kUnknown until drawn
  std::vector<std::uint32_t> touchedKeywords_;
  std::vector<std::uint32_t> touchedUrls_;
  std::size_t fileLinks_ = 0;
  // Per page, with the site's pages linked to each other.
  std::uint32_t thisPage_ = kNoPage;   // the page being linked
  bool baseElsewhere_ = false;         // its <base href> leads away from its folder
  std::vector<std::uint32_t> pageNew_;       // per page: links inserted to it
  std::vector<std::uint32_t> pageExisting_;  // per page: links to it already there
  std::vector<std::uint32_t> touchedPages_;
  std::vector<PageLinkTally> pageTallies_;
};

}  // namespace quillmere
