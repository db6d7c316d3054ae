// Awkward input through quillmere-cli: each text file must convert to exactly the bytes
// the straightforward engine makes of it, a file that is not text must be left alone,
// and odd names, long list lines and big folders must go through without a fault.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ConversionJob.h"
#include "engine/ListLines.h"
#include "engine/keywords/RandomGenerator.h"
#include "tests/support/ReferenceEngine.h"
#include "tests/support/RunCli.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::ReadFile;
using support::RunCli;
using support::TempFolder;
using support::WriteFile;

namespace fs = std::filesystem;

class BadInputTest : public ::testing::Test {
 protected:
  BadInputTest() {
    fs::create_directory(temp_ / "src");
    fs::create_directory(temp_ / "dst");
    SetLists("kw\nblue widget\n", "http://a/\nhttp://b/\n");
  }

  void SetLists(const std::string& keywords, const std::string& urls) {
    WriteFile(temp_ / "kw.txt", keywords);
    WriteFile(temp_ / "urls.txt", urls);
  }

  // Converts `content` as the only file of the source folder and compares the output
  // with the straightforward engine's, as the driver's default options make it.
  void ExpectConvertedLikeTheReference(const std::string& label, const std::string& content) {
    fs::remove_all(temp_ / "src");
    fs::remove_all(temp_ / "dst");
    fs::create_directory(temp_ / "src");
    fs::create_directory(temp_ / "dst");
    WriteFile(temp_ / "src/page.htm", content);
    const auto result = RunCli(temp_, temp_.Path(), "--seed 11 -k kw.txt -u urls.txt src dst");
    ASSERT_EQ(result.exitCode, 0) << label << ": " << result.err;

    ConversionJob job;
    job.keywords = ListLines(ReadFile(temp_ / "kw.txt"));
    job.urls = ListLines(ReadFile(temp_ / "urls.txt"));
    job.options = {true, true, true, true, false};
    RandomGenerator random(11);
    EXPECT_TRUE(ReadFile(temp_ / "dst/page.html") == reference::ConvertText(content, job, random)) << label;
  }

  // Puts `content` as the only file of the source folder and expects the run to end
  // well without writing anything for it.
  void ExpectSkipped(const std::string& label, const std::string& content) {
    fs::remove_all(temp_ / "src");
    fs::remove_all(temp_ / "dst");
    fs::create_directory(temp_ / "src");
    fs::create_directory(temp_ / "dst");
    WriteFile(temp_ / "src/page.htm", content);
    const auto result = RunCli(temp_, temp_.Path(), "--seed 11 -k kw.txt -u urls.txt src dst");
    EXPECT_EQ(result.exitCode, 0) << label << ": " << result.err;
    EXPECT_TRUE(fs::is_empty(temp_ / "dst")) << label;
    EXPECT_TRUE(ReadFile(temp_ / "src/page.htm") == content) << label;
  }

  TempFolder temp_;
};

TEST_F(BadInputTest, OddBytesConvertExactlyAsTheRulesSay) {
  const std::string body = "<html><body>\n<p>kw blue widget</p>\n";
  std::string manyLines = body;
  for (int i = 0; i < 1000000; ++i) manyLines += "<b>kw</b>\n";
  std::string longLine = "<body><p>";
  while (longLine.size() < 20'000'000) longLine += "hay kw and blue widget <i>x</i> ";
  // NUL bytes within the first 4 KiB make a file binary; after them they are text.
  std::string longHead = body;
  while (longHead.size() < 4096) longHead += "<p>kw and more</p>\n";
  const struct {
    std::string label;
    std::string content;
  } cases[] = {
      {"NUL bytes after the first block", longHead + std::string("<p>k\0w kw\0</p>\n", 15)},
      {"0x1A ends the input", body + "<p>kw\x1a kw</p>\nafter\n"},
      {"lone CRs", body + "<p>k\rw\r kw</p>\r\r\n\r"},
      {"invalid UTF-8", body + "<p>\xff\xfe kw \xc3 \x80\x80 blue widget\xed\xa0\x80</p>\n"},
      {"no line end at the end", body + "<p>kw</p>"},
      {"empty file", ""},
      {"1,000,000 short lines", manyLines},
      {"one 20 MB line", longLine},
  };
  for (const auto& c : cases) ExpectConvertedLikeTheReference(c.label, c.content);

  // Classic mode would cut these at their first 0x1A byte and rewrite their line ends.
  ExpectSkipped("NUL bytes in the first block", body + std::string("<p>k\0w kw\0</p>\n", 15));
  ExpectSkipped("UTF-16 with its BOM", std::string("\xff\xfe<\0b\0o\0d\0y\0>\0\n\0k\0w\0\n\0", 22));
  ExpectSkipped("a PNG image", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR kw\n", 20));
}

TEST_F(BadInputTest, ListLinesLongerThan4096BytesAreCutAndEmptyListsLinkNothing) {
  const std::string longKeyword(5000, 'k');
  const std::string longUrl = "http://" + std::string(5000, 'u');
  SetLists(longKeyword + "\n", longUrl + "\n");
  ExpectConvertedLikeTheReference("5,000-byte keyword and URL",
                                  "<body>\n<p>" + longKeyword + " " + std::string(4096, 'k') + "</p>\n");
  EXPECT_NE(ReadFile(temp_ / "dst/page.html").find(std::string(4089, 'u') + ">"), std::string::npos);

  SetLists("", "");
  ExpectConvertedLikeTheReference("empty lists", "<body>\n<p>kw</p>\n");
  SetLists("kw\n", "");
  ExpectConvertedLikeTheReference("keywords without URLs", "<body>\n<p>kw</p>\n");
}

TEST_F(BadInputTest, HundredThousandKeywords) {
  std::string keywords;
  for (int i = 0; i < 100000; ++i) keywords += "word" + std::to_string(i) + "\n";
  SetLists(keywords, "http://a/\n");
  ExpectConvertedLikeTheReference("100,000 keywords", "<body>\n<p>word7 word99999 word123456</p>\n");
}

TEST_F(BadInputTest, FileNamesWithBlanksQuotesLineBreaksAndForeignBytes) {
  const std::string names[] = {"a b.htm", "quote\"s'.htm", "line\nbreak.htm", "\xff\xfe.htm", "-dash.htm"};
  for (const std::string& name : names) WriteFile(temp_ / ("src/" + name), "<body>\n<p>kw</p>\n");
  const auto result = RunCli(temp_, temp_.Path(), "--seed 1 -k kw.txt -u urls.txt src dst");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const std::string& name : names) {
    const std::string output = name.substr(0, name.find('.')) + ".html";
    EXPECT_TRUE(fs::exists(temp_ / ("dst/" + output))) << output;
  }
}

TEST_F(BadInputTest, TwentyThousandFilesInOneFolder) {
  for (int i = 0; i < 20000; ++i) WriteFile(temp_ / ("src/p" + std::to_string(i) + ".htm"), "kw\n");
  const auto result = RunCli(temp_, temp_.Path(), "--seed 1 -k kw.txt -u urls.txt --no-body-only src dst");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::size_t outputs = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp_ / "dst")) ++outputs;
  EXPECT_EQ(outputs, 20000u);
}

}  // namespace
}  // namespace quillmere
