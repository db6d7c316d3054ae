#include "engine/SourceReader.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/EInOutError.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

std::vector<std::string> Lines(std::string_view data) {
  std::vector<std::string> lines;
  ForEachLine(data, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}


TEST(SourceReaderTest, CutsLinesAsTheReadingRulesSay) {
  struct Case {
    std::string data;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a\nb", {"a", "b"}},               // last line without a line end
      {"a\r\nb\r\n", {"a", "b"}},         // a final line end adds no empty line
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\rb\rc\r", {"abc"}},             // CR alone does not end a line and is dropped
      {"a\r\r\nb", {"a", "b"}},
      {"a\nb\x1a" "c\nd", {"a", "b"}},   // 0x1A ends the input mid-line
      {"a\n\x1a", {"a"}},                 // ... and after a line end adds nothing
      {"\x1a" "abc", {}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},  // NUL is an ordinary byte
      {"\r", {""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lines(c.data), c.expected) << ::testing::PrintToString(c.data);
  }
}

TEST(SourceReaderTest, ReadsAllBytesAndReportsMissingFiles) {
  support::TempFolder folder;
  std::string bytes(200000, 'x');
  bytes[5] = '\0';
  bytes[199999] = '\xff';
  support::WriteFile(folder / "big.htm", bytes);
  EXPECT_EQ(ReadSourceFile(folder / "big.htm"), bytes);

  try {
    ReadSourceFile(folder / "missing.htm");
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "File not found");
    EXPECT_EQ(e.ErrorCode(), ENOENT);
  }
  try {
    ReadSourceFile(folder.Path());  // a folder where a file was listed
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "I/O error 21");
  }
}

}  // namespace
}  // namespace quillmere
