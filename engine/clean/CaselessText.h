#pragma once
// Text in the form that caseless matching compares: NFC(casefold(NFD(text))), so that
// "Straße" ~ "STRASSE", "É" ~ "é" ~ "e" + U+0301. Two texts have the same form exactly
// when Unicode's canonical caseless matching holds them equal (NFD(casefold(NFD(x))));
// the NFC of it is taken because most text is in it already, so that most of a page is
// its own form and costs a table look-up a character. ASCII letters keep their case
// (the matcher ignores it), and bytes that are not UTF-8 stay as they are. A page's copy
// remembers where its changed bytes came from, so an occurrence found in it maps back
// to the page's own bytes, and one that would begin or end inside the form of a single
// page character maps to nothing (or, see PageOffset, to a place inside a character).

#include <cstddef>
#include <cstdint>
#include <functional>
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
  // overlapping) in their caseless form, the bytes between them unchanged. A page that
  // is its own form is not copied: Folded() is then the page itself.
  void FoldPage(std::string_view page, std::span<const Range> ranges);
  std::string_view Folded() const { return changed_ ? std::string_view(folded_) : page_; }

  // The page offset of offset `at` of the copy, or kInside when `at` lies strictly inside
  // the form of one page character (between the "s" and "s" of a folded "ß", or inside
  // the "é" that "e" + U+0301 composes to). A character whose form is one character of
  // as many bytes ("Ж" and "ж") keeps its offsets, so a place inside its form is the
  // same place inside it, which is no boundary of a character either.
  std::size_t PageOffset(std::size_t at) const;
  static constexpr std::size_t kInside = static_cast<std::size_t>(-1);

  // How many segments (a character with the marks it carries) the cache of forms holds
  // beside the table of single characters of the Basic Multilingual Plane; past it the
  // cache starts again, so that a worker's memory stays bounded however many pages it
  // reads.
  static constexpr std::size_t kCachedSegments = 1 << 14;

 private:
  // A stretch of the page whose form differs from its bytes.
  struct Piece {
    std::size_t foldedStart;
    std::size_t foldedEnd;
    std::size_t pageStart;
    std::size_t pageEnd;
  };
  // Where the form of a text goes: the text, the copy made of it once it changes, and
  // (for a page) the pieces.
  struct Output {
    std::string_view text;
    std::string& copy;
    std::vector<Piece>* pieces;
    std::size_t copied = 0;  // text before this is in `copy`
    bool changed = false;
  };

  // Folds text[from, to).
  void Fold(Output& out, std::size_t from, std::size_t to);
  // Folds the segment that starts at `start`, whose first character ends at `end`, up
  // to `to`; `single` is that character's number in forms_ when it changes alone (0
  // otherwise). Returns where the segment ends.
  std::size_t Segment(Output& out, std::size_t start, std::size_t end, std::size_t to, std::uint32_t single);
  // Puts `form` in place of text[start, end), with a piece to map it back when `piece`.
  static void Replace(Output& out, std::size_t start, std::size_t end, std::string_view form, bool piece);
  // What the table knows of BMP character `c` (see the .cpp), worked out on first use.
  std::uint32_t Info(char32_t c);
  // The form of a segment of more than one character, or of a character outside the BMP;
  // null when it is the segment itself.
  const std::string* SegmentForm(std::string_view segment);

  std::string_view page_;
  std::string folded_;
  bool changed_ = false;
  std::vector<Piece> pieces_;
  std::string scratch_;  // Form()'s copy
  // Per BMP code point: 0 not yet known, or see kSelf, kJoins and forms_; its kind in a
  // byte, for the loop over text that stays as it is; and a mark's combining class.
  std::vector<std::uint32_t> bmp_;
  std::vector<std::uint8_t> kind_;
  std::vector<std::uint8_t> class_;
  std::vector<std::string> forms_;
  struct CachedForm {
    bool same;
    std::string form;
  };
  // Looked up by a view of the page, without a copy.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  std::unordered_map<std::string, CachedForm, Hash, std::equal_to<>> segments_;
};

}  // namespace quillmere
