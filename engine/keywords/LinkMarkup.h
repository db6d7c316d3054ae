#pragma once
// The markup of an inserted link, as the classic mode writes it (the clean mode borrows
// its status-bar attribute).

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/ConversionOptions.h"

namespace quillmere {

// The status-bar attribute written when hideStatusLink is set (44 bytes).
inline constexpr std::string_view kStatusAttribute = "onMouseOver=\"window.status=''; return true;\"";
// The target attribute written when openInNewWindow is set (13 bytes).
inline constexpr std::string_view kTargetAttribute = "target=_blank";

// Appends the link markup for one occurrence:
//   "<a " [status] " " [target] " href=" url ">" keyword "</a>"
// The blanks stay when the optional attributes are left out ("<a   href=u>kw</a>").
void AppendLinkMarkup(std::string& out, std::string_view keyword, std::string_view url,
                      const ConversionOptions& options);

// Length of the markup AppendLinkMarkup writes.
std::size_t LinkMarkupLength(std::size_t keywordLength, std::size_t urlLength,
                             const ConversionOptions& options);

}  // namespace quillmere
