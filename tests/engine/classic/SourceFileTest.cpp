#include "engine/classic/SourceFile.h"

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

TEST(SourceFileTest, CutsLinesAsTheReadingRulesSay) {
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

// Everything a file's chunks hold, put together again.
std::string ReadAllChunks(const std::string& path, std::vector<std::size_t>* sizes = nullptr) {
  SourceFile file(path);
  std::string all;
  std::string_view chunk;
  while (file.NextChunk(chunk)) {
    EXPECT_FALSE(chunk.empty());
    if (sizes) sizes->push_back(chunk.size());
    all += chunk;
  }
  file.Close();
  return all;
}

TEST(SourceFileTest, ChunksHoldWholeLinesAndStopAtTheEndMarker) {
  support::TempFolder folder;
  // Lines of many lengths, one of them longer than several blocks, and NUL bytes.
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26) + "\n";
  bytes += std::string(3 * SourceFile::kBlockSize + 5, 'L') + "\n";
  bytes += std::string("tail\0without end", 16);
  support::WriteFile(folder / "page.htm", bytes);

  std::vector<std::size_t> sizes;
  EXPECT_EQ(ReadAllChunks(folder / "page.htm", &sizes), bytes);
  EXPECT_GT(sizes.size(), 3u);
  std::size_t offset = 0;
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {  // all but the last end with LF
    offset += sizes[i];
    EXPECT_EQ(bytes[offset - 1], '\n') << "chunk " << i;
  }

  // A 0x1A far into the file ends the input there.
  support::WriteFile(folder / "eof.htm", bytes.substr(0, 700000) + "\x1a" + "after\n");
  EXPECT_EQ(ReadAllChunks(folder / "eof.htm"), bytes.substr(0, 700000));
  support::WriteFile(folder / "empty.htm", "");
  EXPECT_EQ(ReadAllChunks(folder / "empty.htm"), "");
}

TEST(SourceFileTest, ReportsFilesThatCannotBeRead) {
  support::TempFolder folder;
  try {
    SourceFile file(folder / "missing.htm");
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "File not found");
    EXPECT_EQ(e.ErrorCode(), ENOENT);
  }
  try {
    SourceFile file(folder.Path());  // a folder where a file was listed
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "I/O error 21");
  }
}

}  // namespace
}  // namespace quillmere
