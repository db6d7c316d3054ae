// quillmere-cli's review loop, end to end: --suggest writes the suggestion file and
// nothing else, --apply writes what it says (the run's own bytes when it is unedited),
// refuses a changed page by name, and --unlink --batch takes one batch out.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/FolderContents.h"
#include "tests/support/RunCli.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::CliResult;
using support::FolderBytes;
using support::ReadFile;
using support::RunCli;
using support::TempFolder;
using support::WriteFile;

// Works on a copy of the example site, with separate destinations for a direct run, an applied
// suggestion file and runs that should write nothing. The usual path is to suggest, perhaps edit
// the file or a page, apply, and then compare the folders' bytes or look for one message. Applying
// takes its settings from the suggestion file, so the tests pass it hardly more than the file and
// the folders. Batch ids are written into the marks in the pages, so two runs agree byte for byte
// only when they share one.
class ReviewCliTest : public ::testing::Test {
 protected:
  ReviewCliTest() {
    for (const char* folder : {"run", "applied", "dst"}) std::filesystem::create_directory(temp_ / folder);
    // Without the recursive option, copy takes the files directly in the folder and leaves its
    // sub-folders out.
    std::filesystem::copy(QUILLMERE_SOURCE_DIR "/examples/site", temp_ / "site");
    std::filesystem::copy(QUILLMERE_SOURCE_DIR "/examples/keywords.txt", temp_ / "kw.txt");
    std::filesystem::copy(QUILLMERE_SOURCE_DIR "/examples/urls.txt", temp_ / "urls.txt");
  }
  CliResult Run(const std::string& arguments) { return RunCli(temp_, temp_.Path(), arguments); }
  TempFolder temp_;
};

// Suggesting and running must share these, the seed above all, or they would choose different
// links. The trailing space lets further arguments be appended directly.
constexpr const char* kSettings = "--mode clean --line-breaks --max-per-keyword 2 --seed 11 -k kw.txt -u urls.txt ";

TEST_F(ReviewCliTest, ApplyingTheUneditedSuggestionsWritesTheRunsBytes) {
  for (const std::string file : {"s.csv", "s.json"}) {
    SCOPED_TRACE(file);
    // Emptied for each format, so that files left by the CSV pass cannot make the JSON pass
    // succeed.
    for (const char* folder : {"run", "applied"}) {
      std::filesystem::remove_all(temp_ / folder);
      std::filesystem::create_directory(temp_ / folder);
    }
    const CliResult suggest = Run(std::string(kSettings) + "--suggest " + file + " site dst");
    ASSERT_EQ(suggest.exitCode, 0) << suggest.err;
    EXPECT_NE(suggest.out.find("Suggestions: "), std::string::npos) << suggest.out;
    EXPECT_TRUE(FolderBytes(temp_ / "dst").empty()) << "--suggest wrote in the destination";

    const CliResult run = Run(std::string(kSettings) + "site run");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::size_t batch = run.out.find("Batch: ");
    ASSERT_NE(batch, std::string::npos) << run.out;
    // The id runs from after the 7 characters of "Batch: " to the next space. With the label at 0
    // and the space at 10, the count is 10 - 0 - 7 = 3. If no space follows, the count is huge and
    // substr stops at the end of the text.
    const std::string id = run.out.substr(batch + 7, run.out.find(' ', batch + 7) - batch - 7);

    // The suggestion file names the batch its links get; the run, another (later) one
    // unless it is given the same.
    const CliResult apply = Run("--apply " + file + " --batch " + id + " site applied");
    ASSERT_EQ(apply.exitCode, 0) << apply.err;
    EXPECT_EQ(FolderBytes(temp_ / "applied"), FolderBytes(temp_ / "run"));
  }
}

TEST_F(ReviewCliTest, LinksBetweenPagesAreSuggestedAndAppliedToo) {
  std::filesystem::create_directories(temp_ / "pages/guides");
  WriteFile(temp_ / "pages/index.html", "<title>Home</title><p>Start with Crop Rotation, then the compost.</p>");
  WriteFile(temp_ / "pages/guides/beds.html", "<title>Crop Rotation</title><p>Back to the compost.</p>");
  // Naming the batch here gives the suggestion file and the direct run the same id, so it need not
  // be read from the output as in the test above.
  const std::string settings =
      "--recursive --mode clean --link-pages --max-links-to-page 5 --seed 3 --batch b1 -k kw.txt -u urls.txt ";
  const CliResult suggest = Run(settings + "--suggest s.csv pages dst");
  ASSERT_EQ(suggest.exitCode, 0) << suggest.err;
  const std::string csv = ReadFile(temp_ / "s.csv");
  // The file records settings that were not given, such as the minimum name length, beside the
  // limit of 5 that was. Applying is given none of them.
  EXPECT_NE(csv.find(",link-pages=yes,ambiguous=skip,min-name-length=4,max-links-to-page=5,stop-words=built-in"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find(",Crop Rotation,Crop Rotation,guides/beds.html,"), std::string::npos) << csv;
  ASSERT_EQ(Run(settings + "pages run").exitCode, 0);
  const CliResult apply = Run("--apply s.csv pages applied");
  ASSERT_EQ(apply.exitCode, 0) << apply.err;
  // The pages lie in a sub-folder too, so whole trees are compared.
  EXPECT_EQ(support::TreeBytes(temp_ / "applied"), support::TreeBytes(temp_ / "run"));
  EXPECT_NE(ReadFile(temp_ / "applied/index.html").find("<a href=\"guides/beds.html\""), std::string::npos);
}

TEST_F(ReviewCliTest, AnEditedFileWritesItsRowsAndAChangedPageIsRefusedByName) {
  ASSERT_EQ(Run(std::string(kSettings) + "--batch b1 --suggest s.csv site dst").exitCode, 0);
  std::string csv = ReadFile(temp_ / "s.csv");
  // Every decision "skip", then one row of index.htm to another address, as a person
  // would in a spreadsheet.
  for (std::size_t at; (at = csv.find(",link,")) != std::string::npos;) csv.replace(at, 6, ",skip,");
  // Finds the line break before the first row starting with q after index.htm is first named. The
  // position is that of the break itself, so the search for the row's end starts 2 characters
  // later.
  const std::size_t row = csv.find("\r\nq", csv.find("index.htm,"));
  const std::size_t rowEnd = csv.find("\r\n", row + 2);
  std::string line = csv.substr(row, rowEnd - row);
  line.replace(line.find(",skip,"), 6, ",link,");
  const std::size_t url = line.find(",https://");
  // Replaces the address between its two commas. With commas at 10 and 40, the count is 40 - 10 -
  // 1 = 29, which leaves both in place.
  line.replace(url + 1, line.find(',', url + 1) - url - 1, "https://edited.example/");
  csv.replace(row, rowEnd - row, line);
  WriteFile(temp_ / "s.csv", csv);
  // Has to come after the suggestions are made and before they are applied, so that the page no
  // longer matches what the file was made from.
  WriteFile(temp_ / "site/offers.htm", ReadFile(temp_ / "site/offers.htm") + "<p>more seeds</p>\n");

  const CliResult apply = Run("--apply s.csv site applied");
  EXPECT_EQ(apply.exitCode, 1) << apply.err;
  EXPECT_NE(apply.err.find("1 file was not converted:\n  offers.htm: changed since the suggestions were made"),
            std::string::npos)
      << apply.err;
  EXPECT_NE(apply.out.find("Batch: b1"), std::string::npos) << apply.out;
  const auto written = FolderBytes(temp_ / "applied");
  EXPECT_FALSE(written.contains("offers.html"));
  const std::string index = written.at("index.html");
  // Each marked line break also contains the shorter mark text searched for, so subtracting the
  // two counts leaves the links.
  auto count = [&index](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = index.find(what); at != std::string::npos; at = index.find(what, at + 1)) ++n;
    return n;
  };
  // One link; the other marks are the line breaks.
  EXPECT_EQ(count("data-quillmere=\"b1\">") - count("<br data-quillmere=\"b1\">"), 1u) << index;
  EXPECT_NE(index.find("<a href=\"https://edited.example/\""), std::string::npos) << index;
  EXPECT_EQ(written.at("notes.html").find("<a "), std::string::npos);
}

TEST_F(ReviewCliTest, ARowThatDoesNotFitStopsTheRunNamingIt) {
  ASSERT_EQ(Run(std::string(kSettings) + "--suggest s.csv site dst").exitCode, 0);
  std::string csv = ReadFile(temp_ / "s.csv");
  const std::size_t found = csv.find(",compost,compost,");
  // Without this guard, a missing row would make replace throw on an invalid position.
  ASSERT_NE(found, std::string::npos);
  // The searched text is 17 characters, 7 + 7 and three commas. Changing one of the two equal
  // fields makes the row disagree with the page.
  csv.replace(found, 17, ",compost,compose,");
  WriteFile(temp_ / "s.csv", csv);
  const CliResult apply = Run("--apply s.csv site applied");
  EXPECT_EQ(apply.exitCode, 1);
  EXPECT_NE(apply.err.find("does not fit index.htm"), std::string::npos) << apply.err;
  EXPECT_NE(apply.err.find("the suggestion q"), std::string::npos) << apply.err;
  EXPECT_FALSE(std::filesystem::exists(temp_ / "applied/index.html"));
}

TEST_F(ReviewCliTest, WrongCombinationsAreUsageErrors) {
  // A valid s.csv must exist, so that the cases applying it fail for their combination of options
  // and not for a missing file.
  ASSERT_EQ(Run(std::string(kSettings) + "--suggest s.csv site dst").exitCode, 0);
  WriteFile(temp_ / "bad.csv", "file,line\r\n");
  for (const std::string arguments : {
           "-k kw.txt -u urls.txt --suggest x.csv site dst",  // classic mode
           "--unlink --suggest x.csv site dst",
           "--mode clean --suggest x.csv --apply s.csv site dst",
           "--apply s.csv --mode clean site dst",
           "--apply s.csv -k kw.txt site dst",
           "--apply s.csv --no-html site dst",
           "--apply s.csv --seed 4 site dst",
           "--apply missing.csv site dst",
           "--apply bad.csv site dst",
           "--mode clean --suggest x.csv --write-plan p site dst",
           "--apply s.csv --link-pages site dst",
           "--apply s.csv --link-pages --max-links-to-page 2 site dst",
           "-k kw.txt --batch b1 site dst",
           "--mode clean --batch 'a b' site dst",
           "--mode clean --no-mark --batch b1 site dst",
       }) {
    const CliResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, 2) << arguments << "\n" << result.err;
    EXPECT_EQ(result.err.rfind("quillmere-cli: ", 0), 0u) << result.err;
  }
  EXPECT_TRUE(FolderBytes(temp_ / "dst").empty());
  EXPECT_FALSE(std::filesystem::exists(temp_ / "x.csv"));
}

TEST_F(ReviewCliTest, UnlinkWithABatchTakesOutThatBatchAlone) {
  WriteFile(temp_ / "kw2.txt", "kitchen garden\nlarch\n");
  // Keeping the file names lets each stage be compared with the one before: site to run adds the
  // first batch, run to dst adds the second.
  ASSERT_EQ(Run("--mode clean --no-html --seed 1 --batch first -k kw.txt -u urls.txt site run").exitCode, 0);
  ASSERT_EQ(Run("--mode clean --no-html --seed 2 --batch second -k kw2.txt -u urls.txt run dst").exitCode, 0);
  const auto both = FolderBytes(temp_ / "dst");
  // Shows that the second batch did link something; otherwise taking it out would prove nothing.
  ASSERT_NE(both.at("index.htm").find("data-quillmere=\"second\""), std::string::npos);
  // The second batch out: the first run's pages.
  ASSERT_EQ(Run("--unlink --no-html --batch second dst applied").exitCode, 0);
  EXPECT_EQ(FolderBytes(temp_ / "applied"), FolderBytes(temp_ / "run"));
  // Every mark out: the site.
  std::filesystem::create_directory(temp_ / "back");
  ASSERT_EQ(Run("--unlink --no-html dst back").exitCode, 0);
  auto site = FolderBytes(temp_ / "site");
  // The readme is not converted, so it never entered the chain and cannot come back.
  site.erase("readme.md");
  EXPECT_EQ(FolderBytes(temp_ / "back"), site);
}

}  // namespace
}  // namespace quillmere
