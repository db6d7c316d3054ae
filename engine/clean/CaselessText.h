#pragma once
// Text in the form that caseless matching compares: NFD(casefold(NFD(text))), Unicode's
// canonical caseless form, so that "Straße" ~ "STRASSE", "É" ~ "é" ~ "e" + U+0301.
// ASCII letters keep their case (the matcher ignores it), and bytes that are not UTF-8
// stay as they are. A page's copy remembers where each of its bytes came from, so an
// occurrence found in it maps back to the page's own bytes, and one that would begin
// or end inside the form of a single page character maps to nothing.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillmere {

class CaselessText {
 public:
  struct Range {
    std::size_t start;
    std::size_t end;
  };

  // Whether every byte of `text` is ASCII (then its caseless form is itself).
  static bool AllAscii(std::string_view text);

  // The caseless form of `text` (a keyword, an existing link's text).
  std::string Form(std::string_view text);

  // Makes the caseless copy of `page`: the bytes of `ranges` (ascending, not
  // overlapping) in their caseless form, the bytes between them unchanged.
  void FoldPage(std::string_view page, std::span<const Range> ranges);
  std::string_view Folded() const { return folded_; }

  // The page offset of offset `at` of the copy, or kInside when `at` lies strictly inside
  // the form of one page character (between the "s" and "s" of a folded "ß", or between
  // a decomposed "é"'s letter and its accent).
  std::size_t PageOffset(std::size_t at) const;
  static constexpr std::size_t kInside = static_cast<std::size_t>(-1);

 private:
  // A stretch of the page whose form differs from its bytes.
  struct Piece {
    std::size_t foldedStart;
    std::size_t foldedEnd;
    std::size_t pageStart;
    std::size_t pageEnd;
  };

  // Appends the form of text[from, to) to `out`; records pieces when `page` is set.
  void Append(std::string_view text, std::size_t from, std::size_t to, std::string& out, bool page);
  // The form of one canonical segment (a starter and the marks after it); null when it
  // is the segment itself.
  const std::string* SegmentForm(std::string_view segment, char32_t single);

  std::string folded_;
  std::vector<Piece> pieces_;
  // Forms met so far: per BMP code point (index + 1 into forms_, kSame, or 0 for not
  // yet known) and per longer segment. Pages repeat few characters many times.
  std::vector<std::uint32_t> bmp_;
  std::unordered_map<std::string, std::uint32_t> segments_;
  std::vector<std::string> forms_;
};

}  // namespace quillmere
