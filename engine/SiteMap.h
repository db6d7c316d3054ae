#pragma once
// The names the pages of a site go by, for linking them to each other (clean mode,
// options.linkPages): every page's names with what became of each, the names the linker
// searches with the page each one links to, and, with options.maxLinksToPage, how many
// links each page may add to each page that would otherwise get more. Read from the
// pages once (ReadSiteMap) or from a plan, so that every shard links like one run.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

struct ConversionJob;

inline constexpr std::uint32_t kNoPage = std::numeric_limits<std::uint32_t>::max();

// One name of one page, where it came from and whether it links.
struct PageName {
  enum class Source : std::uint8_t {
    kTitle,     // <title>, without the site's name and a leading section number
    kHeading,   // the first <h1>, the same way
    kKeywords,  // an entry of <meta name="keywords">
    kDeclared,  // an entry of <meta name="quillmere-keywords">: the page's own choice
  };
  enum class Status : std::uint8_t {
    kUsed,         // other pages link it to this page
    kTooShort,     // fewer characters than options.minNameLength
    kStopWords,    // only stop words ("About us")
    kTooLong,      // more than kMostNameWords words
    kAmbiguous,    // other pages have the same name (SiteKeyword::pages)
    kUserKeyword,  // the user's keyword list has it: the user's URL is kept
    kOutranked,    // another page declares it, which wins over a title, heading or keyword
    kRepeated,     // the page has it already, from an earlier source
  };
  std::string text;  // as a reader sees it: references decoded, blanks joined
  Source source = Source::kTitle;
  Status status = Status::kUsed;
  std::uint32_t keyword = kNoPage;  // kUsed, kAmbiguous: its place in SiteMap::keywords
};

// Names of more words than this are sentences, not names.
inline constexpr std::size_t kMostNameWords = 8;

struct SitePage {
  std::string name;    // the source file, as in the job's list
  std::string output;  // its output in the destination (renamed with convertToHtml)
  std::vector<PageName> names;
};

// A name the linker searches, after the user's keyword lines.
struct SiteKeyword {
  std::string text;
  std::uint32_t page = kNoPage;      // the page it links to; kNoPage: none (ambiguous)
  std::vector<std::uint32_t> pages;  // every page that has the name, in run order
};

// With a cap on the links to one page: page `from` may add `links` links to page `to`.
struct LinkAllowance {
  std::uint32_t to = 0;
  std::uint32_t from = 0;
  std::uint32_t links = 0;
  bool operator==(const LinkAllowance&) const = default;
};

struct SiteMap {
  std::vector<SitePage> pages;  // the text pages of the run, in run order
  std::vector<SiteKeyword> keywords;
  // With options.maxLinksToPage: whether the allowances were decided, and what each page
  // may add to each other page (by `to`, then `from`); a pair not listed may add none.
  bool capDecided = false;
  std::vector<LinkAllowance> allowances;
};

// Links between pages in one finished file: from its page to page `to`.
struct PageLinkTally {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  std::uint32_t inserted = 0;  // made by the run
  std::uint32_t existing = 0;  // in the page already (a second run makes none)
};

// The words the reports and plans write for a source and a status: "title", "heading",
// "keywords", "declared"; "used", "too short", "stop words", "too long", "ambiguous",
// "user keyword", "outranked", "repeated".
std::string_view SourceName(PageName::Source source);
std::string_view StatusName(PageName::Status status);

// The site map of `job`'s pages (job.runFileNames in a shard, else job.fileNames; files
// that are not text are no pages) by its options: each page's title, first <h1> and
// keywords read from its start. Throws EInOutError when a page cannot be read.
std::shared_ptr<const SiteMap> ReadSiteMap(const ConversionJob& job);

}  // namespace quillmere
