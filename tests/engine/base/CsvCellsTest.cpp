// CSV cells as the reports and the suggestion file write them: quoting, the guard
// against formulas, and reading both back.

#include "engine/base/CsvCells.h"

#include <gtest/gtest.h>

#include "engine/EInOutError.h"

namespace quillmere {
namespace {

TEST(CsvCellsTest, CellsASpreadsheetWouldRunAreGuardedAndReadBackAsTheyWere) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"", ""},
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
      {"+1", "'+1"},
      {"-5", "'-5"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tTab", "'\tTab"},
      {"\rCR", "\"'\rCR\""},
      {"=a,b", "\"'=a,b\""},
      {"=say \"hi\"", "\"'=say \"\"hi\"\"\""},
      // A text that begins with "'" before a formula's first byte gets one "'" more, so
      // that taking one away on reading gives it back.
      {"'=x", "''=x"},
      {"''+x", "'''+x"},
      // Others keep their "'" as they are.
      {"'quoted'", "'quoted'"},
      {"a=b", "a=b"},
      {" =x", " =x"},
      {"a, \"b\"", "\"a, \"\"b\"\"\""},
  };
  for (const auto& [text, written] : cases) {
    std::string row;
    AppendCsvCell(row, text);
    EXPECT_EQ(row, written) << text;
    std::vector<std::string_view> cells;
    const std::string line = row + "\r\n";
    CsvReader reader(line);
    ASSERT_TRUE(reader.Next(cells)) << text;
    ASSERT_EQ(cells.size(), 1u) << text;
    EXPECT_EQ(UnguardCsvCell(cells[0]), text) << text;
  }
}

// The cells are looked at many bytes at a time: a byte that needs quotes is found
// wherever it lies, in cells of every length.
TEST(CsvCellsTest, AByteThatNeedsQuotesIsFoundAnywhereInACell) {
  for (std::size_t size = 1; size <= 40; ++size) {
    std::string row;
    AppendCsvCell(row, std::string(size, 'x'));
    EXPECT_EQ(row, std::string(size, 'x'));
    for (const char special : {',', '"', '\r', '\n'}) {
      for (std::size_t at = 0; at < size; ++at) {
        std::string text(size, 'x');
        text[at] = special;
        row.clear();
        AppendCsvCell(row, text);
        ASSERT_TRUE(row.size() >= 2 && row.front() == '"' && row.back() == '"') << size << " " << at;
      }
    }
  }
}

TEST(CsvCellsTest, RecordsEndWithAnyLineEndAndMayUseAnotherSeparator) {
  CsvReader reader("a,\"b\nc\",d\r\ne;f\n\ng\r\"h\"\"\",\"i\"j,\"\"");
  std::vector<std::string_view> cells;
  ASSERT_TRUE(reader.Next(cells));
  EXPECT_EQ(cells, (std::vector<std::string_view>{"a", "b\nc", "d"}));
  ASSERT_TRUE(reader.Next(cells));
  EXPECT_EQ(cells, (std::vector<std::string_view>{"e;f"}));
  ASSERT_TRUE(reader.Next(cells));
  EXPECT_EQ(cells, (std::vector<std::string_view>{""}));
  ASSERT_TRUE(reader.Next(cells));
  EXPECT_EQ(cells, (std::vector<std::string_view>{"g"}));
  ASSERT_TRUE(reader.Next(cells));
  EXPECT_EQ(cells, (std::vector<std::string_view>{"h\"", "ij", ""}));
  EXPECT_EQ(reader.Record(), 5u);
  EXPECT_FALSE(reader.Next(cells));

  CsvReader semicolons("a;\"b;c\";d\r\n", ';');
  ASSERT_TRUE(semicolons.Next(cells));
  EXPECT_EQ(cells, (std::vector<std::string_view>{"a", "b;c", "d"}));

  CsvReader open("a,\"never closed\r\n");
  EXPECT_THROW(open.Next(cells), EInOutError);
}

}  // namespace
}  // namespace quillmere
