#pragma once
// The four tags that steer the line scanner, found in one pass over a text: "<a" (any
// tag whose name begins with "a"), "</a>", "<body" and "</body", all without regard to
// letter case.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillmere {

struct Tag {
  enum Kind : std::uint8_t { kOpenAnchor, kCloseAnchor, kOpenBody, kCloseBody };
  std::size_t at;  // 0-based offset of its "<", plus the caller's base offset
  Kind kind;
};

// Appends the tags of `text` to `out` in text order. A "<" starts at most one of them.
void FindTags(std::string_view text, std::vector<Tag>& out, std::size_t base = 0);

}  // namespace quillmere
