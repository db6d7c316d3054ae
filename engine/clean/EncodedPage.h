#pragma once
// A page in another encoding than UTF-8, as the clean linker reads and writes it: its
// text in UTF-8 (bytes that are not valid in the encoding read as U+FFFD, as a browser
// shows them), the way back from each place in that text to the page's own bytes, and
// text written in the page's encoding. So markup can be inserted into the page's bytes
// between two of its characters, in bytes of its encoding, with every other byte left
// as it was. One per thread (it keeps the encoding's converter), reused from page to page.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

class EncodedPage {
 public:
  EncodedPage();
  ~EncodedPage();
  EncodedPage(const EncodedPage&) = delete;
  EncodedPage& operator=(const EncodedPage&) = delete;

  // Whether markup can be inserted into pages in `encoding` (an Encoding Standard name,
  // not UTF-8) with no other byte changed: false for the encodings that switch state
  // with escape sequences (ISO-2022-JP) or that a browser shows as one replacement
  // character, and for those this build of ICU cannot convert.
  bool CanLink(std::string_view encoding);

  // Reads `page` in `encoding`; false (and nothing read) when CanLink does not hold.
  // Throws std::bad_alloc, keeping nothing, when its text and the way back would take
  // more than `room` bytes.
  bool Read(std::string_view page, std::string_view encoding, std::size_t room);

  std::string_view Text() const { return text_; }
  // Some bytes of the page are not valid in its encoding.
  bool InvalidBytes() const { return invalid_; }

  // The page offset of text offset `at` (at most Text().size()), or kInside when `at`
  // lies inside the text of one of the page's characters (or of a run of bytes that is
  // not valid, which reads as one U+FFFD).
  std::size_t PageOffset(std::size_t at) const;
  // The text offset of page offset `at`, or kInside when `at` lies inside a character.
  std::size_t TextOffset(std::size_t at) const;
  static constexpr std::size_t kInside = static_cast<std::size_t>(-1);

  // Whether the UTF-8 `text` can be written in the page's encoding.
  bool CanWrite(std::string_view text);
  // Appends the UTF-8 `text`, which the encoding can write, in the page's encoding.
  void Append(std::string_view text, std::string& out);
  // Appends an address: in the page's encoding, and every character the encoding cannot
  // write as the percent-escapes of its UTF-8 bytes.
  void AppendAddress(std::string_view address, std::string& out);

 private:
  struct Converter;
  // A run of characters of the page that take the same bytes in the page and in the text.
  struct Segment {
    std::size_t text;  // where the run starts in the text
    std::size_t page;  // and in the page
    std::uint32_t count;
    std::uint16_t textLength;  // each character's bytes
    std::uint16_t pageLength;
  };

  // Makes the converter for `encoding` the current one; false when it cannot link.
  bool Open(std::string_view encoding);
  void AddCharacters(std::size_t pageLength, std::size_t textLength, std::size_t count, std::size_t room);
  void ReadSingleBytes(std::string_view page, std::size_t room);
  void ReadMultiBytes(std::string_view page, std::size_t room);
  bool ToUtf16(std::string_view text);

  std::vector<std::unique_ptr<Converter>> converters_;  // those opened so far
  Converter* current_ = nullptr;
  std::string text_;
  std::vector<Segment> segments_;
  std::size_t textAt_ = 0;
  std::size_t pageAt_ = 0;
  bool invalid_ = false;
  // Scratch for conversions.
  std::u16string wide_;
  std::string narrow_;
  std::vector<std::int32_t> offsets_;
};

// `address` with every byte outside ASCII written as a percent-escape ("é" -> "%C3%A9"),
// as a browser sends it.
std::string PercentEncoded(std::string_view address);

}  // namespace quillmere
