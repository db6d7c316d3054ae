/*
 * Jumps from one "<" to the next with memchr and tells the tags apart by the bytes that follow,
 * keeping no state between calls, so a tag cut off by the end of the text is not found.
 */
#include "engine/classic/TagFinder.h"

#include <cstring>

#include "engine/base/Text.h"

namespace quillmere {
namespace {

// Whether `text` holds `word` (lower case) at `at`, ignoring the case of `text`.
bool HasWordAt(std::string_view text, std::size_t at, std::string_view word) {
  // Callers keep `at` no greater than the text's size; beyond it this unsigned subtraction would
  // wrap and let the loop read past the end.
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (LowerAscii(text[at + i]) != word[i]) return false;
  }
  return true;
}

}  // namespace

void FindTags(std::string_view text, std::vector<Tag>& out, std::size_t base) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* p = begin; p < end;) {
    p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
    if (p == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(p - begin);
    const char next = at + 1 < text.size() ? LowerAscii(text[at + 1]) : '\0';
    if (next == 'a') {
      out.push_back({base + at, Tag::kOpenAnchor});
    } else if (next == 'b') {
      if (HasWordAt(text, at + 1, "body")) out.push_back({base + at, Tag::kOpenBody});
    } else if (next == '/') {
      // The ">" is part of the word, so "</abbr>" and "</a >" do not count.
      if (HasWordAt(text, at + 2, "a>")) {
        out.push_back({base + at, Tag::kCloseAnchor});
      } else if (HasWordAt(text, at + 2, "body")) {
        out.push_back({base + at, Tag::kCloseBody});
      }
    }
    // Steps over the "<" alone: in "<<a" with base 10, the second "<" still gives a tag at 11.
    ++p;
  }
}

}  // namespace quillmere
