// quillmere-cli in clean mode and --unlink, end to end: the options reach the run, wrong
// combinations are usage errors, and unlinking a clean run gives the site back.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/FolderContents.h"
#include "tests/support/RunCli.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::FolderBytes;
using support::ReadFile;
using support::RunCli;
using support::TempFolder;
using support::WriteFile;

// Runs the built program on a private copy of the example site and judges it by exit code,
// messages and written bytes. The fixture is built anew for each test, so a test may overwrite
// kw.txt or urls.txt, or add a page, before its run. Names in the argument strings are relative to
// the temporary folder, which is where the outputs and reports are then read. The unlink test
// chains two runs: the output folder of the first is the input of the second.
class CleanModeCliTest : public ::testing::Test {
 protected:
  CleanModeCliTest() {
    // These runs do not ask for the destination to be created, and a missing one is itself a usage
    // error, which would let the wrong combinations pass for the wrong reason.
    for (const char* folder : {"dst", "back"}) std::filesystem::create_directory(temp_ / folder);
    // With no copy options this takes only the files directly in the folder; an example page in a
    // subfolder would not reach the tests.
    std::filesystem::copy(QUILLMERE_SOURCE_DIR "/examples/site", temp_ / "site");
    std::filesystem::copy(QUILLMERE_SOURCE_DIR "/examples/keywords.txt", temp_ / "kw.txt");
    std::filesystem::copy(QUILLMERE_SOURCE_DIR "/examples/urls.txt", temp_ / "urls.txt");
  }
  TempFolder temp_;
};

TEST_F(CleanModeCliTest, WrongCombinationsAreUsageErrors) {
  // Clean settings without clean mode, values that are out of range or unknown, and linking
  // options beside --unlink. In "--plurals site dst" the folder name stands where the language
  // belongs.
  for (const char* arguments : {
           "--max-per-keyword 2 site dst",
           "--mode classic --nofollow site dst",
           "--mode classic --no-whole-words site dst",
           "--mode fancy site dst",
           "--mode clean --max-per-url -1 site dst",
           "--mode clean --max-per-file x site dst",
           "--unlink -k kw.txt site dst",
           "--unlink --mode clean site dst",
           "--unlink --ignore-case site dst",
           "--variants site dst",
           "--mode classic --plurals en site dst",
           "--mode clean --plurals de site dst",
           "--mode clean --plurals site dst",
           "--unlink --variants site dst",
       }) {
    const support::CliResult result = RunCli(temp_, temp_.Path(), arguments);
    EXPECT_EQ(result.exitCode, 2) << arguments;
    // Searching backwards from position 0 can only match at the start, so 0 means the message
    // begins with this prefix.
    EXPECT_EQ(result.err.rfind("quillmere-cli: ", 0), 0u) << result.err;
  }
  // No case empties dst, so this one check after the loop catches a file written by any of them.
  EXPECT_TRUE(FolderBytes(temp_ / "dst").empty());
}

TEST_F(CleanModeCliTest, UnlinkingACleanRunGivesTheSiteBack) {
  // --no-html keeps the file names, so the unlinked tree can be compared with site name by name.
  // The fixed batch t1 gives the checks below an exact mark to look for.
  const support::CliResult clean = RunCli(temp_, temp_.Path(),
      "--mode clean --no-html --max-per-keyword 0 --ignore-case --nofollow --line-breaks --seed 3 --batch t1 -k kw.txt -u urls.txt site dst");
  ASSERT_EQ(clean.exitCode, 0) << clean.err;
  const std::string index = ReadFile(temp_ / "dst/index.htm");
  EXPECT_NE(index.find("rel=\"noopener nofollow\""), std::string::npos) << index;
  EXPECT_NE(index.find("<br data-quillmere=\"t1\">"), std::string::npos) << index;
  // The alt text contains words from the keyword list, so a link put inside the attribute would
  // break up this string.
  EXPECT_NE(index.find("alt=\"raised beds in compost\""), std::string::npos) << "an attribute was touched";

  // No keyword list, URL list or batch is given: the marks in the pages must be enough to find the
  // links.
  const support::CliResult unlink = RunCli(temp_, temp_.Path(), "--unlink --no-html dst back");
  ASSERT_EQ(unlink.exitCode, 0) << unlink.err;
  EXPECT_EQ(unlink.out, "Operation Accomplished!\n");
  auto site = FolderBytes(temp_ / "site");
  site.erase("readme.md");  // the filter leaves it out
  // Whole maps are compared, so a missing, additional or altered file fails alike.
  EXPECT_EQ(FolderBytes(temp_ / "back"), site);
}

TEST_F(CleanModeCliTest, VariantsAndPluralsReachTheRunAndItsReport) {
  WriteFile(temp_ / "kw.txt", "compost | humus\nbed\nseeds!\n");
  WriteFile(temp_ / "site/p.htm", "<p>Humus, raised beds and seeds.</p>\n");
  // The filter leaves only the page written above, so the example pages cannot supply the rows
  // looked for in the report.
  const support::CliResult result = RunCli(
      temp_, temp_.Path(),
      "--mode clean --variants --plurals en --ignore-case --filter p.htm --seed 1 --batch t2 -k kw.txt -u urls.txt --report r.csv site dst");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string page = ReadFile(temp_ / "dst/p.html");
  EXPECT_NE(page.find("data-quillmere=\"t2\">Humus</a>"), std::string::npos) << page;
  EXPECT_NE(page.find("data-quillmere=\"t2\">beds</a>"), std::string::npos) << page;
  const std::string report = ReadFile(temp_ / "r.csv");
  // The line is cut at the line feed, which leaves the carriage return of the CRLF ending in the
  // expected text.
  EXPECT_EQ(report.substr(0, report.find('\n')), "file,line,keyword,url,context,form,generated\r");
  // The form is spelled as in the list, not "Humus" as on the page. It counts as not generated
  // because the list names it, while "beds" was derived from "bed".
  EXPECT_NE(report.find(",humus,no\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find(",beds,yes\r\n"), std::string::npos) << report;
}

TEST_F(CleanModeCliTest, PairingWithoutEnoughUrlsSaysSoAndGoesOn) {
  // One URL line pairs with the first keyword, compost; the other four are left without one and
  // must be named.
  WriteFile(temp_ / "urls.txt", "https://example.org/shop/soil\n");
  // With the status and new-window extras off, the tag holds only the address and the mark, so it
  // can be matched whole.
  const support::CliResult result =
      RunCli(temp_, temp_.Path(), "--mode clean --pair-urls --no-hide-status --no-new-window --batch t3 -k kw.txt -u urls.txt site dst");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("4 keywords have no URL line to pair with and are not linked: \"tomato seeds\", \"raised beds\", \"seeds\", "
                            "\"tools\"."),
            std::string::npos)
      << result.err;
  EXPECT_NE(ReadFile(temp_ / "dst/index.html").find("<a href=\"https://example.org/shop/soil\" data-quillmere=\"t3\">compost</a>"),
            std::string::npos);
}

}  // namespace
}  // namespace quillmere
