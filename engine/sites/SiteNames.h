#pragma once
// The rules that turn what each page calls itself (PageNames) into the names a site's
// pages link each other by (SiteMap):
//  - a title loses the site name most titles of the site share, joined by " | ", " - ",
//    " – ", " — " or " :: " at either end (the site's own name), and a leading section
//    number ("5.1. ", "F.3. ", "Chapter 5. ", "Appendix B. "); so does the first <h1>,
//    which also loses a trailing permalink sign ("¶", "§", "#");
//  - a page that declares its names (quillmere-keywords) has those alone, and a
//    declared name wins over another page's title, heading or keyword;
//  - a name shorter than options.minNameLength characters, of more than kMostNameWords
//    words, or made only of stop words is not used, nor one the user's keyword list has
//    (the user's URL is kept);
//  - a name that several pages have links to none of them, or with
//    options.firstClaimWins to the first in run order.
// Names are told apart as the linker tells keywords apart: byte for byte, or under
// options.ignoreCase by their caseless form.

#include <string>
#include <string_view>
#include <vector>

#include "engine/ConversionOptions.h"
#include "engine/SiteMap.h"
#include "engine/sites/PageNames.h"

namespace quillmere {

// A page as read: where it is and what it calls itself.
struct ReadPage {
  std::string name;    // the source file
  std::string output;  // its output
  PageNames names;
};

// The site map of `pages` (in run order) under `options`; `userKeywords` are the written
// forms of the user's keyword list (KeywordForms).
SiteMap MakeSiteMap(const std::vector<ReadPage>& pages, const ConversionOptions& options,
                    const std::vector<std::string>& userKeywords);

// `title` without a leading section number, when something is left after it.
std::string_view WithoutSectionNumber(std::string_view title);

}  // namespace quillmere
