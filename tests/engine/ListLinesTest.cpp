#include <gtest/gtest.h>

#include <string>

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

TEST(ListLinesTest, ReadsByteOrderMarksAndUtf16) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    Lines lines;
  } cases[] = {
      {"\xEF\xBB\xBF" "caf\xC3\xA9\nx", {"caf\xC3\xA9", "x"}},  // UTF-8 mark: gone, so the first keyword can match
      {"\xEF\xBB\xBF", {}},
      {"\xFF\xFE" "c\0\xE9\0\r\0\n\0\x2C\x67\0\0"s, {"c\xC3\xA9", "\xE6\x9C\xAC\0"s}},  // UTF-16LE: "cé", "本" NUL
      {"\xFE\xFF" "\0c\0\n\xD8\x3D\xDE\x00"s, {"c", "\xF0\x9F\x98\x80"}},                   // UTF-16BE, a surrogate pair
      {"\xFF\xFE" "\x3D\xD8" "a\0" "b"s, {"\xEF\xBF\xBD" "a\xEF\xBF\xBD"}},  // lone surrogate, odd last byte: U+FFFD
      {"\xEF\xBB\xBF\xEF\xBB\xBFx", {"\xEF\xBB\xBFx"}},  // only the first mark is a mark
  };
  for (const auto& c : cases) EXPECT_EQ(ListLines(c.text), c.lines) << ::testing::PrintToString(c.text);
}

TEST(ListLinesTest, CutsALongLineBeforeACharacterItWouldSplit) {
  const std::string line = std::string(4095, 'k') + "\xC3\xA9tail";
  EXPECT_EQ(ListLines(line), Lines{std::string(4095, 'k')});
  EXPECT_EQ(FirstLineNotUtf8(ListLines(line)), 0u);
}

TEST(ListLinesTest, FindsTheFirstLineThatIsNotUtf8) {
  const struct {
    Lines lines;
    std::size_t first;
  } cases[] = {
      {{}, 0},
      {{"plain", "caf\xC3\xA9", "\xE4\xB8\x9C\xE4\xBA\xAC", "\xF0\x9F\x98\x80"}, 0},
      {{"ok", "caf\xE9", "\xFF"}, 2},                  // Latin-1
      {{"\xC3"}, 1},                                     // cut short
      {{"ok", "\xC0\xAF"}, 2},                          // overlong
      {{"ok", "ok", "\xED\xA0\x80"}, 3},               // a surrogate
      {{"\x82\xA0\x82\xA2"}, 1},                      // Shift_JIS
  };
  for (const auto& c : cases) EXPECT_EQ(FirstLineNotUtf8(c.lines), c.first) << ::testing::PrintToString(c.lines);
}

}  // namespace
}  // namespace quillmere
