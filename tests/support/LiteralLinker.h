#pragma once
// The keyword linker written the plain way, step by step on a segment edited in place,
// with every search made afresh. Slow, but easy to check against the rules by eye; the
// engine's single-pass linker must produce the same bytes.

#include <string>
#include <string_view>

#include "engine/ConversionOptions.h"
#include "engine/keywords/LinkMarkup.h"
#include "engine/base/Text.h"
#include "tests/support/TextParts.h"

namespace quillmere::support {

inline void LiteralInsertKeywordLinks(std::string& segment, std::string_view keyword,
                                      std::string_view url, const ConversionOptions& options) {
  std::size_t p = 1;
  while (true) {
    const std::size_t l = Pos("<", segment, p);
    const std::size_t g = Pos(">", segment, p);
    const std::size_t k = Pos(keyword, segment, p);
    if (k == 0) return;
    if (options.onlyWithinBody) {
      if (k >= l && g >= k) {
        p = g + 1;
        continue;
      }
      if (k >= l && g == 0) return;
    }
    std::string markup;
    AppendLinkMarkup(markup, keyword, url, options);
    segment = std::string(LeftPart(segment, static_cast<long long>(k) - 1)) + markup +
              std::string(MidPart(segment, static_cast<long long>(k + keyword.size()),
                                  static_cast<long long>(segment.size())));
    p = k + markup.size() + 1;
  }
}

}  // namespace quillmere::support
