#include <gtest/gtest.h>

#include "engine/ListLines.h"

namespace quillmere {
namespace {

using Lines = std::vector<std::string>;

TEST(ListLinesTest, CutsAtLineFeedsAndCountsNoFinalEmptyLine) {
  const struct {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"\n\na\n", {"", "", "a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r\r\n", {"a\rb\r"}},      // only the CR right before LF goes
      {"a\r", {"a\r"}},                // a last line keeps a CR that ends no line
      {"  kw \t\nx", {"  kw \t", "x"}},  // nothing trimmed
  };
  for (const auto& c : cases) EXPECT_EQ(ListLines(c.text), c.lines) << ::testing::PrintToString(c.text);
}

TEST(ListLinesTest, KeepsTheFirst4096BytesOfALongLine) {
  const std::string longLine(5000, 'k');
  const Lines lines = ListLines(longLine + "\r\n" + std::string(4096, 'u') + "\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(4096, 'k'));
  EXPECT_EQ(lines[1], std::string(4096, 'u'));
}

}  // namespace
}  // namespace quillmere
