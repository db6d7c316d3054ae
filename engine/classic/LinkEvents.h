#pragma once
// What the classic linker tells its caller about the file in hand while it links: where
// lines begin, the links it makes, and a chance to stop before each keyword. The classic
// converter passes them on to the run; a linker without a listener links all the same.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillmere {

class LinkEvents {
 public:
  virtual ~LinkEvents() = default;

  // A new line of the source begins.
  virtual void NextLine() = 0;
  // `count` links of the keyword at list position `keyword` were made.
  virtual void Linked(std::uint32_t keyword, std::uint64_t count) = 0;
  // How many bytes either side of each link LinkedAt wants to see; 0: it is not called.
  virtual std::size_t TextAround() const = 0;
  // One of the links just counted: its keyword occupies [at, at + length) of `text`, the
  // text it was linked in, which holds TextAround() bytes either side of it and one more
  // after it, where the text has them. `url` is its URL's list position (kNoUrl: none).
  virtual void LinkedAt(std::uint32_t keyword, std::uint32_t url, std::string_view text, std::size_t at,
                        std::size_t length) = 0;
  // Before each keyword's turn in a segment: throws to stop linking (a cancelled run).
  virtual void BeforeKeyword() = 0;
};

}  // namespace quillmere
