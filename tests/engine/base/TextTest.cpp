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
