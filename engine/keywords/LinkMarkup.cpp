/*
 * Builds the anchor for one linked keyword and, separately, computes its length; a change to the
 * pieces in one function must be matched in the other.
 */
#include "engine/keywords/LinkMarkup.h"

namespace quillmere {

std::size_t LinkMarkupLength(std::size_t keywordLength, std::size_t urlLength,
                             const ConversionOptions& options) {
  // The 15 fixed bytes are "<a " (3), " " (1), " href=" (6), ">" (1) and "</a>" (4).
  return 15 + (options.hideStatusLink ? kStatusAttribute.size() : 0) +
         (options.openInNewWindow ? kTargetAttribute.size() : 0) + urlLength + keywordLength;
}

void AppendLinkMarkup(std::string& out, std::string_view keyword, std::string_view url,
                      const ConversionOptions& options) {
  out += "<a ";
  if (options.hideStatusLink) out += kStatusAttribute;
  out += ' ';
  if (options.openInNewWindow) out += kTargetAttribute;
  out += " href=";
  out += url;
  out += '>';
  out += keyword;
  out += "</a>";
}

}  // namespace quillmere
