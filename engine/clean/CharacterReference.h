#pragma once
// Character references in page text, recognised exactly as an HTML5 parser's tokenizer
// recognises them in the data state: the longest name of the standard's table that the
// text begins with (legacy names such as "&gt" or "&AElig" need no ";"), or "&#" with
// decimal or "&#x" with hex digits; anything else is an ordinary "&".

#include <cstddef>
#include <string_view>

namespace quillmere {

struct CharacterReference {
  std::size_t end = 0;      // one past the reference; 0 when no reference starts there
  char32_t character = 0;   // the (first) character it stands for
};

// The reference that starts at page[at] (an "&"), read no further than `limit`.
CharacterReference ReadCharacterReference(std::string_view page, std::size_t at, std::size_t limit);

// The longest a reference that matters here can be: the longest name of the table with
// its "&" and ";" (a numeric reference with more digits stands for U+FFFD anyway).
inline constexpr std::size_t kLongestReference = 40;

}  // namespace quillmere
