#include "engine/base/Text.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(TextTest, PosFindsTheLeftmostMatchAtOrAfterTheStart) {
  struct Case {
    std::string_view pattern, text;
    std::size_t start, expected;
  } cases[] = {
      {"b", "abcabc", 1, 2},
      {"b", "abcabc", 2, 2},   // a match may begin at the start itself
      {"b", "abcabc", 3, 5},
      {"abc", "abcabc", 0, 1},  // a start below 1 counts as 1
      {"B", "abcabc", 1, 0},    // case-sensitive
      {"", "abc", 1, 0},        // empty pattern finds nothing
      {"a", "", 1, 0},          // empty text
      {"bc", "abcabc", 6, 0},   // no longer fits
      {"c", "abcabc", 6, 6},
      {"c", "abcabc", 7, 0},    // past the end
      {std::string_view("\0x", 2), std::string_view("a\0x", 3), 1, 2},  // NUL is a byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pos(c.pattern, c.text, c.start), c.expected) << c.pattern << " in " << c.text << " from " << c.start;
  }
}

TEST(TextTest, LowerAsciiChangesOnlyCapitalLetters) {
  EXPECT_EQ(LowerAscii("<BODY Class=X>@[`{\xC4\xE4"), "<body class=x>@[`{\xC4\xE4");
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// Compared eight bytes at a time: a difference is seen wherever it lies, in texts of
// every length, and texts of other lengths differ.
TEST(TextTest, SameBytesSeesADifferenceAnywhere) {
  for (std::size_t size = 0; size <= 40; ++size) {
    const std::string text(size, 'a');
    EXPECT_TRUE(SameBytes(text, std::string(size, 'a'))) << size;
    EXPECT_FALSE(SameBytes(text, std::string(size + 1, 'a'))) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string other = text;
      other[at] = 'b';
      EXPECT_FALSE(SameBytes(text, other)) << size << " " << at;
    }
  }
}

TEST(TextTest, WholeUtf8EndsAndStartsLeaveNoHalfCharacter) {
  const std::string text = "a\xc3\xa9" "b\xe2\x80\x94" "c\xf0\x9f\x8e\x89";  // a é b — c 🎉
  struct Case {
    std::size_t end, expected;
  } ends[] = {
      {0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 4}, {5, 4}, {6, 4}, {7, 7}, {8, 8}, {9, 8}, {10, 8}, {11, 8}, {12, 12},
  };
  for (const Case& c : ends) EXPECT_EQ(WholeUtf8End(text, 0, c.end), c.expected) << c.end;
  EXPECT_EQ(WholeUtf8End(text, 6, 6), 6u);  // never before `from`
  EXPECT_EQ(WholeUtf8End("\xe9t\xe9", 0, 3), 2u);  // a lone lead byte at the end (Latin-1 é) reads as cut too
  struct Case starts[] = {{0, 0}, {1, 1}, {2, 3}, {5, 7}, {6, 7}, {9, 12}};
  for (const Case& c : starts) EXPECT_EQ(WholeUtf8Start(text, c.end, text.size()), c.expected) << c.end;
}

}  // namespace
}  // namespace quillmere
