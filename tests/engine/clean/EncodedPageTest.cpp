// Pages in other encodings than UTF-8: their text as ICU's whole-page conversion reads
// it, the way back from every place in the text to the page's bytes, and text written
// in the page's encoding.

#include "engine/clean/EncodedPage.h"

#include <gtest/gtest.h>

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/EncodedText.h"

namespace quillmere {
namespace {

using support::Decoded;
using support::Encoded;
using support::IcuConverterName;

// Text of several scripts and kinds: markup, references, line ends, letters of Latin,
// Greek, Cyrillic, Japanese (half-width kana too), Chinese and Korean, symbols, emoji.
std::string RandomText(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "<p>", "</a>", "&amp;", "\r\n", " ", "garden", "é", "ü", "ß", "É", "λόγος", "Москва", "東京", "タワー",
      "です。", "ｶﾀｶﾅ", "我住在东京", "한국어", "€", "™", "🎉", "~\\", "0123"};
  std::string text;
  const int count = std::uniform_int_distribution<int>(0, 40)(random);
  for (int i = 0; i < count; ++i) text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
  return text;
}

// Every encoding a page may declare that the linker writes into.
const char* const kEncodings[] = {"Shift_JIS",    "EUC-JP",       "GBK",        "gb18030",  "Big5",
                                  "EUC-KR",       "windows-1252", "windows-1251", "KOI8-R", "ISO-8859-7",
                                  "macintosh",    "IBM866",       "windows-874",  "UTF-16LE", "UTF-16BE"};

TEST(EncodedPageTest, TextAndOffsetsMatchAWholePageConversion) {
  std::mt19937 random(2026);
  EncodedPage page;
  for (const char* encoding : kEncodings) {
    ASSERT_TRUE(page.CanLink(encoding)) << encoding;
    for (int round = 0; round < 200; ++round) {
      std::string bytes = Encoded(RandomText(random), encoding);
      // Now and then bytes that are not valid in the encoding.
      const bool broken = round % 4 == 3;
      if (broken) {
        for (int k = 0; k < 3; ++k) {
          const std::size_t at = std::uniform_int_distribution<std::size_t>(0, bytes.size())(random);
          bytes.insert(at, 1, static_cast<char>(std::uniform_int_distribution<int>(0x80, 0xFF)(random)));
        }
      }
      ASSERT_TRUE(page.Read(bytes, encoding, SIZE_MAX));
      const std::string_view text = page.Text();
      const std::string what = std::string(encoding) + " round " + std::to_string(round);
      if (!broken) {
        ASSERT_FALSE(page.InvalidBytes()) << what;
        ASSERT_EQ(text, Decoded(bytes, encoding)) << what;
      }
      // Every character of the text comes from its own bytes of the page, which read as
      // that character alone; and no place inside a character maps to the page.
      ASSERT_EQ(page.PageOffset(0), 0u) << what;
      ASSERT_EQ(page.PageOffset(text.size()), bytes.size()) << what;
      std::size_t previous = 0;
      for (std::size_t at = 1; at <= text.size(); ++at) {
        const std::size_t mapped = page.PageOffset(at);
        const bool boundary = at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        if (!boundary) {
          ASSERT_EQ(mapped, EncodedPage::kInside) << what << " at " << at;
          continue;
        }
        if (mapped == EncodedPage::kInside) continue;  // a character that reads as two code points
        ASSERT_EQ(page.TextOffset(mapped), at) << what;
        const std::string_view piece = std::string_view(bytes).substr(page.PageOffset(previous), mapped - page.PageOffset(previous));
        if (!broken) {
          ASSERT_EQ(Decoded(std::string(piece), encoding), text.substr(previous, at - previous)) << what;
        }
        previous = at;
      }
      // Markup stays where it is: a "<" of the text is a "<" of the page.
      for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        ASSERT_EQ(Decoded(bytes.substr(page.PageOffset(at), page.PageOffset(at + 1) - page.PageOffset(at)), encoding), "<")
            << what;
      }
    }
  }
}

TEST(EncodedPageTest, BytesNotValidInTheEncodingReadAsReplacementCharacters) {
  EncodedPage page;
  ASSERT_TRUE(page.Read("\x93\x8C\x8B\x9E\x81<\xA0x", "Shift_JIS", SIZE_MAX));
  EXPECT_EQ(page.Text(), "東京\uFFFD<\uFFFDx");
  EXPECT_TRUE(page.InvalidBytes());
  EXPECT_EQ(page.PageOffset(std::string_view("東京\uFFFD").size()), 5u);
  ASSERT_TRUE(page.Read(std::string("\xFF\xFE<\0\x00\xD8", 6), "UTF-16LE", SIZE_MAX));
  EXPECT_EQ(page.Text(), "\uFEFF<\uFFFD");
  EXPECT_TRUE(page.InvalidBytes());
  ASSERT_TRUE(page.Read("caf\xE9", "windows-1252", SIZE_MAX));
  EXPECT_FALSE(page.InvalidBytes());
  // ASCII bytes are ASCII, control characters included.
  ASSERT_TRUE(page.Read("\x1A\x1C\x7F", "Shift_JIS", SIZE_MAX));
  EXPECT_EQ(page.Text(), "\x1A\x1C\x7F");
  ASSERT_TRUE(page.Read("\x1A\x1C\x7F", "IBM866", SIZE_MAX));
  EXPECT_EQ(page.Text(), "\x1A\x1C\x7F");
  // The text and the way back are held within the room given.
  EXPECT_THROW(page.Read(std::string(1000, '\xE9'), "windows-1252", 1000), std::bad_alloc);
}

TEST(EncodedPageTest, EncodingsWithoutPlainInsertions) {
  EncodedPage page;
  EXPECT_FALSE(page.CanLink("ISO-2022-JP"));
  EXPECT_FALSE(page.CanLink("replacement"));
  EXPECT_FALSE(page.CanLink("UTF-8"));
  EXPECT_FALSE(page.Read("x", "ISO-2022-JP", SIZE_MAX));
}

TEST(EncodedPageTest, WritingInThePageEncoding) {
  EncodedPage page;
  ASSERT_TRUE(page.Read("x", "windows-1252", SIZE_MAX));
  std::string out;
  page.Append("<a>café</a>", out);
  EXPECT_EQ(out, "<a>caf\xE9</a>");
  EXPECT_TRUE(page.CanWrite("Straße €"));
  EXPECT_FALSE(page.CanWrite("東京"));
  EXPECT_FALSE(page.CanWrite("\xFF"));
  out.clear();
  page.AppendAddress("/café/東京?q=ü", out);
  EXPECT_EQ(out, "/caf\xE9/%E6%9D%B1%E4%BA%AC?q=\xFC");

  ASSERT_TRUE(page.Read("x", "Shift_JIS", SIZE_MAX));
  EXPECT_TRUE(page.CanWrite("東京タワー"));
  EXPECT_FALSE(page.CanWrite("Straße"));
  out.clear();
  page.Append("東京", out);
  EXPECT_EQ(out, "\x93\x8C\x8B\x9E");

  ASSERT_TRUE(page.Read(std::string("\xFE\xFF\0x", 4), "UTF-16BE", SIZE_MAX));
  out.clear();
  page.Append("<a>🎉", out);
  EXPECT_EQ(out, std::string("\0<\0a\0>\xD8\x3C\xDF\x89", 10));
  EXPECT_TRUE(page.CanWrite("東京 🎉"));

  EXPECT_EQ(PercentEncoded("https://x.org/ü?q=東"), "https://x.org/%C3%BC?q=%E6%9D%B1");
}

}  // namespace
}  // namespace quillmere
