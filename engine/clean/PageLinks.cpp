/*
 * Resolves links between a site's pages through one map from names to page indexes. The
 * constructor fills it in order of precedence, outputs first, then shortened addresses, then
 * sources, and a name already taken keeps its page. PageLinkedBy turns an href into a site file
 * and looks that up, while Address goes from an index back to text. DecideLinkCap writes the
 * allowances that Allowed later searches, so both must order them the same way.
 */
#include "engine/clean/PageLinks.h"

#include <algorithm>

#include "engine/base/MarkdownPage.h"
#include "engine/base/SitePath.h"
#include "engine/run/OutputName.h"

namespace quillmere {

// The body reads site_, since the parameter has been moved from.
PageLinks::PageLinks(std::shared_ptr<const SiteMap> site, const ConversionOptions& options) : site_(std::move(site)) {
  outputs_.reserve(site_->pages.size());
  for (std::uint32_t p = 0; p < site_->pages.size(); ++p) {
    outputs_.push_back(OutputName(site_->pages[p].name, options));
    pageAt_.try_emplace(outputs_.back(), p);
  }
  // Links to a Markdown page may name the page rendered from it instead of its file.
  addresses_ = outputs_;
  if (options.markdownLinks != ConversionOptions::MarkdownLinks::kFile) {
    for (std::uint32_t p = 0; p < site_->pages.size(); ++p) {
      std::string& address = addresses_[p];
      if (!IsMarkdownPage(address, options.markdown)) continue;
      const std::size_t slash = address.rfind('/');
      const std::size_t dot = address.rfind('.');
      // Only a dot after the last slash starts an extension: "docs/a.md" becomes "docs/a", but
      // "v1.2/readme" keeps its folder whole.
      if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) address.erase(dot);
      if (options.markdownLinks == ConversionOptions::MarkdownLinks::kHtml) address += ".html";
      // Added beside the output's own entry, so links in either form find the page.
      pageAt_.try_emplace(address, p);
    }
  }
  // A link written before the run names the page by its source (which the run renames
  // after, see RenamedAddresses).
  for (std::uint32_t p = 0; p < site_->pages.size(); ++p) pageAt_.try_emplace(site_->pages[p].name, p);
}

std::uint32_t PageLinks::PageAt(std::string_view output) const {
  const auto found = pageAt_.find(std::string(output));
  return found == pageAt_.end() ? kNoPage : found->second;
}

std::string PageLinks::Address(std::string_view fromOutput, std::uint32_t to) const {
  return RelativeAddress(fromOutput, addresses_[to]);
}

std::uint32_t PageLinks::PageLinkedBy(std::string_view href, std::string_view fromOutput) const {
  const std::optional<std::string> file = SiteFileOf(href, fromOutput);
  if (!file) return kNoPage;
  // A link to the page itself ("#top", "./" from an index page) is no link to a page.
  if (*file == fromOutput) return kNoPage;
  return PageAt(*file);
}

std::uint32_t PageLinks::Allowed(std::uint32_t from, std::uint32_t to) const {
  if (!site_->capDecided) return UINT32_MAX;
  const std::vector<LinkAllowance>& allowances = site_->allowances;
  // Binary search on (to, from); links is not compared, so the 0 is a filler. A pair without an
  // entry gets 0.
  const auto found = std::lower_bound(allowances.begin(), allowances.end(), LinkAllowance{to, from, 0},
                                      [](const LinkAllowance& a, const LinkAllowance& b) {
                                        return a.to != b.to ? a.to < b.to : a.from < b.from;
                                      });
  return found != allowances.end() && found->to == to && found->from == from ? found->links : 0;
}

void DecideLinkCap(SiteMap& site, const std::vector<std::vector<PageLinkTally>>& tallies, std::size_t cap) {
  std::vector<std::size_t> links(site.pages.size(), 0);  // per page: links to it so far
  site.allowances.clear();
  for (const std::vector<PageLinkTally>& page : tallies) {
    for (const PageLinkTally& tally : page) {
      // A running total across pages: with a cap of 3, a page with 1 existing link that would
      // insert 4 is allowed 2, and later pages get no entry.
      std::size_t& so = links[tally.to];
      so += tally.existing;
      // Existing links alone may exceed the cap, and the unsigned subtraction would then wrap to a
      // huge room.
      const std::size_t room = so < cap ? cap - so : 0;
      const auto allowed = static_cast<std::uint32_t>(std::min<std::size_t>(room, tally.inserted));
      so += allowed;
      if (allowed > 0) site.allowances.push_back({tally.to, tally.from, allowed});
    }
  }
  std::sort(site.allowances.begin(), site.allowances.end(), [](const LinkAllowance& a, const LinkAllowance& b) {
    return a.to != b.to ? a.to < b.to : a.from < b.from;
  });
  site.capDecided = true;
}

}  // namespace quillmere
