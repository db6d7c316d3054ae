#pragma once
// The pages of a site as the clean linker links them to each other (SiteMap): which page
// each name links to, the pages that have it, the address that names one page from
// another, the page an existing link leads to, and with a cap how many links a page may
// add to another. Read-only once made; shared by every copy of a linker.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ConversionOptions.h"
#include "engine/SiteMap.h"

namespace quillmere {

class PageLinks {
 public:
  // Why a name found on a page is not linked there; kNone when it may be.
  enum class Refusal {
    kNone,
    kSelfLink,       // the name is the page's own and links to the page itself
    kOwnName,        // the page has the name too, which links to another page
    kInsideOwnName,  // the occurrence lies within one of the page's own names
    kAmbiguous,      // several pages have the name; it links to none of them
    kBaseElsewhere,  // the page's <base href> leads elsewhere: no address would resolve
    kCapped,         // the page has added all the links to that page it may
  };

  // The pages of `site` under the run's `options` (outputs named by convertToHtml).
  PageLinks(std::shared_ptr<const SiteMap> site, const ConversionOptions& options);

  const SiteMap& Site() const { return *site_; }
  std::shared_ptr<const SiteMap> SharedSite() const { return site_; }

  // The page written to `output`, or else whose source is `output`, or kNoPage.
  std::uint32_t PageAt(std::string_view output) const;
  const std::string& Output(std::uint32_t page) const { return outputs_[page]; }
  std::size_t PageCount() const { return outputs_.size(); }

  // The address of page `to` written in the page at `fromOutput`.
  std::string Address(std::string_view fromOutput, std::uint32_t to) const;
  // The page that `href`, written in the page at `fromOutput`, leads to, or kNoPage.
  std::uint32_t PageLinkedBy(std::string_view href, std::string_view fromOutput) const;

  // How many new links page `from` may add to page `to`: unlimited (UINT32_MAX) without
  // a cap.
  std::uint32_t Allowed(std::uint32_t from, std::uint32_t to) const;

 private:
  std::shared_ptr<const SiteMap> site_;
  std::vector<std::string> outputs_;
  std::vector<std::string> addresses_;  // what links to each page name it by
  std::unordered_map<std::string, std::uint32_t> pageAt_;  // output, then source -> first such page
};

// The allowances of a cap of `cap` links to one page, decided in run order: `tallies`
// holds, per page of `site` in run order, the links it has to each page and would add
// without a cap. Each page may add to a page what it would, as long as the links to that
// page, counted from the first page of the run on (those already there included), stay
// within the cap; then less, then none. A link the tallies do not hold is never allowed,
// so that a link refused to one page cannot make room for one to another page beyond
// what was counted. Sets the site's allowances.
void DecideLinkCap(SiteMap& site, const std::vector<std::vector<PageLinkTally>>& tallies, std::size_t cap);

}  // namespace quillmere
