// The caseless form against ICU's own path to it (UTF-16 strings, the whole text at
// once), on text of many scripts with marks in and out of their canonical order, also
// after the cache of forms has started again; and a page's copy maps back to its bytes.

#include "engine/clean/CaselessText.h"

#include <gtest/gtest.h>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <random>
#include <string>
#include <vector>

namespace quillmere {
namespace {

// NFC(casefold(NFD(text))) through ICU's UTF-16 strings.
std::string Judge(std::string_view text) {
  UErrorCode error = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(error);
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(error);
  const icu::UnicodeString string =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  std::string result;
  nfc->normalize(nfd->normalize(string, error).foldCase(), error).toUTF8String(result);
  return result;
}

// The form leaves the case of the text's ASCII letters to the matcher, which ignores it.
std::string Compared(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

std::string RandomText(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "a", "E", " ", "Straße", "ẞ", "ÉCOLE", "e\u0301", "E\u0301", "\u0301", "\u0323\u0301", "a\u0301\u0323", "ΛΌΓΟΣ",
      "λόγος", "МОСКВА", "İ", "ı", "ﬁ", "\u212A", "\u212B", "東京", "が", "か\u3099", "ｶﾞ", "한국", "\u1100\u1161\u11A8",
      "ข้าว", "ขุ้", "ขุ้", "नमस्ते", "مَرْحَبًا", "🎉", "\U0001D400", "\xff", "\xe3\x81"};
  std::string text;
  const int count = std::uniform_int_distribution<int>(0, 12)(random);
  for (int i = 0; i < count; ++i) text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
  return text;
}

TEST(CaselessTextTest, FormsAreIcusOwn) {
  std::mt19937 random(2027);
  CaselessText caseless;
  for (int round = 0; round < 5000; ++round) {
    const std::string text = RandomText(random);
    // Only valid UTF-8 has a form to compare; other bytes stay as they are.
    if (icu::UnicodeString::fromUTF8(text).length() == 0 && !text.empty()) continue;
    std::string valid;
    icu::UnicodeString::fromUTF8(text).toUTF8String(valid);
    if (valid != text) continue;
    ASSERT_EQ(Compared(caseless.Form(text)), Judge(text)) << ::testing::PrintToString(text);
  }
  // Marks out of their canonical order are put in it; marks that compose with nothing
  // keep their place.
  EXPECT_EQ(caseless.Form("ขุ้"), "ขุ้");
  EXPECT_EQ(caseless.Form("ขุ้"), "ขุ้");
  EXPECT_EQ(caseless.Form("\u1100\u1161\u11A8"), "각");
  EXPECT_EQ(caseless.Form("か\u3099"), "が");
  EXPECT_EQ(caseless.Form("\xff" "Ab\xe3\x81"), "\xff" "Ab\xe3\x81");
}

TEST(CaselessTextTest, FormsStayRightWhenTheCacheStartsAgain) {
  // More distinct segments (a letter and two marks) than the cache holds.
  std::vector<std::string> segments;
  for (char32_t base = 0x61; base <= 0x7A; ++base) {
    for (char32_t first = 0x300; first < 0x370; ++first) {
      for (char32_t second : {0x301, 0x323, 0x331, 0x35C, 0x360, 0x316, 0x33F, 0x345, 0x0E49, 0x093C}) {
        std::string text;
        icu::UnicodeString(static_cast<UChar32>(base)).append(static_cast<UChar32>(first)).append(static_cast<UChar32>(second)).toUTF8String(text);
        segments.push_back(text);
      }
    }
  }
  ASSERT_GT(segments.size(), CaselessText::kCachedSegments);
  CaselessText caseless;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < segments.size(); i += 7) {
      ASSERT_EQ(Compared(caseless.Form(segments[i])), Judge(segments[i])) << i;
    }
  }
}

TEST(CaselessTextTest, APageCopyMapsBackToThePage) {
  CaselessText caseless;
  const std::string page = "<p>STRASSE, Straße, ﬁne, cafe\u0301, 東京</p>";
  const std::vector<CaselessText::Range> ranges = {{3, page.size() - 4}};
  caseless.FoldPage(page, ranges);
  const std::string_view folded = caseless.Folded();
  // (ASCII letters keep their case: the matcher ignores it.)
  EXPECT_EQ(folded, "<p>STRASSE, Strasse, fine, café, 東京</p>");
  const std::size_t strasse = folded.find("Strasse");
  EXPECT_EQ(caseless.PageOffset(strasse), page.find("Straße"));
  EXPECT_EQ(caseless.PageOffset(strasse + 7), page.find("Straße") + std::string("Straße").size());
  EXPECT_EQ(caseless.PageOffset(strasse + 5), CaselessText::kInside);  // between the two "s" of "ß"
  EXPECT_EQ(caseless.PageOffset(folded.find("fine") + 1), CaselessText::kInside);
  EXPECT_EQ(caseless.PageOffset(folded.find("é") + std::string("é").size()), page.find("\u0301") + 2);
  // A page that is its own form is not copied.
  const std::string cjk = "東京タワー とうきょう";
  caseless.FoldPage(cjk, std::vector<CaselessText::Range>{{0, cjk.size()}});
  EXPECT_EQ(caseless.Folded().data(), cjk.data());
}

}  // namespace
}  // namespace quillmere
