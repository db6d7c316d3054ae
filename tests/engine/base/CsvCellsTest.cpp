// CSV cells as the reports and the suggestion file write them: quoting, the guard
// against formulas, and reading both back.

#include "engine/base/CsvCells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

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

// Records are read many bytes at a time where they hold no quote: on random texts the
// reader gives the cells a byte-at-a-time reading of the same rules gives, wherever the
// separators, quotes and line ends fall against those blocks and the text's end.
TEST(CsvCellsTest, RandomTextsReadAsByteByByte) {
  // The rules, one byte at a time: a cell that starts with a quote runs to the quote
  // that is not doubled, and what follows it up to the separator or line end is added;
  // a record ends at CR, LF or CR LF.
  const auto byteByByte = [](std::string_view text, char separator) {
    std::vector<std::vector<std::string>> records;
    std::size_t at = 0;
    const auto ends = [&](std::size_t i) { return text[i] == separator || text[i] == '\r' || text[i] == '\n'; };
    while (at < text.size()) {
      std::vector<std::string> cells;
      while (true) {
        std::string cell;
        if (text[at] == '"') {
          for (++at;; ++at) {
            if (at == text.size()) return std::optional<std::vector<std::vector<std::string>>>();
            if (text[at] != '"') {
              cell += text[at];
            } else if (at + 1 < text.size() && text[at + 1] == '"') {
              cell += '"';
              ++at;
            } else {
              ++at;
              break;
            }
          }
        }
        for (; at < text.size() && !ends(at); ++at) cell += text[at];
        cells.push_back(cell);
        if (at < text.size() && text[at] == separator) {
          ++at;
          continue;
        }
        if (at < text.size()) at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
        break;
      }
      records.push_back(cells);
    }
    return std::optional(records);
  };
  std::mt19937 random(20261218);
  const std::string alphabet = "abcdefgh,,,;\"\r\n";
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 80, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    // Now and then a text of few quotes, where long records are read in one pass.
    if (round % 3 == 0) std::replace(text.begin(), text.end(), '"', 'q');
    const char separator = round % 5 == 0 ? ';' : ',';
    const auto expected = byteByByte(text, separator);
    CsvReader reader(text, separator);
    std::vector<std::string_view> cells;
    std::vector<std::vector<std::string>> records;
    try {
      while (reader.Next(cells)) records.emplace_back(cells.begin(), cells.end());
    } catch (const EInOutError&) {
      EXPECT_FALSE(expected.has_value()) << text;
      continue;
    }
    ASSERT_TRUE(expected.has_value()) << text;
    EXPECT_EQ(records, *expected) << text;
  }
}

}  // namespace
}  // namespace quillmere
