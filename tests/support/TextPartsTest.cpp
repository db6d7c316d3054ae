/*
 * Pins how the three cutters treat counts and positions outside the text, which their callers may
 * pass unchecked.
 */
#include "tests/support/TextParts.h"

#include <gtest/gtest.h>

namespace quillmere::support {
namespace {

TEST(TextTest, CuttingClampsItsArguments) {
  EXPECT_EQ(LeftPart("abc", -1), "");
  EXPECT_EQ(LeftPart("abc", 2), "ab");
  EXPECT_EQ(LeftPart("abc", 9), "abc");
  EXPECT_EQ(RightPart("abc", 0), "");
  EXPECT_EQ(RightPart("abc", 2), "bc");
  EXPECT_EQ(RightPart("abc", 9), "abc");
  EXPECT_EQ(MidPart("abcdef", 2, 3), "bcd");
  EXPECT_EQ(MidPart("abcdef", -5, 2), "ab");  // start raised to 1, count kept
  EXPECT_EQ(MidPart("abcdef", 5, 99), "ef");
  // Position 7 is one past the six bytes, the first start that yields nothing.
  EXPECT_EQ(MidPart("abcdef", 7, 1), "");
  EXPECT_EQ(MidPart("abcdef", 2, 0), "");
}

}  // namespace
}  // namespace quillmere::support
