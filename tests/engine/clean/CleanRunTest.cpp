// Clean-mode and unlink runs over folders: pages renamed by the run stay reachable,
// threads do not change the bytes, unlinking gives the sources back, and what a run
// cannot link or hold is said.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>

#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/ConversionRun.h"
#include "engine/RunReport.h"
#include "engine/run/FileKind.h"
#include "engine/EInOutError.h"
#include "tests/support/EncodedText.h"
#include "tests/support/FolderContents.h"
#include "tests/support/RandomPage.h"
#include "tests/support/RecordingReporter.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::FolderBytes;
using support::ReadFile;
using support::RecordingReporter;
using support::TempFolder;
using support::WriteFile;
using namespace std::string_literals;

// Each test writes source pages into "src" of a fresh temporary folder, fills in names, keywords
// and URLs, and runs a clean-mode job whose output in "dst" is compared byte by byte. Tests that
// check the way back then build a second job in unlink mode, which reads "dst" and writes "back",
// so "back" can be compared with "src". The linking run has to come first, as its output is the
// input of the unlinking one.
class CleanRunTest : public ::testing::Test {
 protected:
  CleanRunTest() {
    for (const char* folder : {"src", "dst", "back"}) std::filesystem::create_directory(temp_ / folder);
    job_.sourceFolder = temp_ / "src";
    job_.destinationFolder = temp_ / "dst";
    job_.options.mode = LinkingMode::kClean;
    job_.options.onlyWithinBody = true;
    // Copies of this job carry the same seed, so runs compared with each other start from the same
    // choices.
    job_.seed = 99;
    // Runs compared with each other stamp one batch, whenever they start.
    job_.batch = "clean";
  }

  // Keeps the warnings of the latest run only and drops its summary; tests that need the summary
  // or the link records call ConversionRun with a recorder of their own.
  void Run(ConversionJob& job) {
    RecordingReporter recorder;
    ConversionRun(job, recorder);
    warnings_ = recorder.warnings;
  }

  TempFolder temp_;
  ConversionJob job_;
  std::vector<std::string> warnings_;
};

TEST_F(CleanRunTest, LinksToRenamedPagesFollowTheNewNames) {
  // Only names in the job's list are followed: "missing.htm" and "sub/offers.htm" are not in it
  // and stay. The query and fragment survive, so "offers.htm?x=1#top" becomes
  // "offers.html?x=1#top", and each quoting style is kept. The link element, the other host, the
  // comment and the plain text stay as they are.
  WriteFile(temp_ / "src/index.htm",
            "<a href=\"offers.htm?x=1#top\">a</a> <a href='./notes.txt'>b</a> <a href=offers.htm>c</a>\n"
            "<area href=\"offers.htm\"><iframe src=\"offers.htm\"></iframe><link href=\"offers.htm\">\n"
            "<a href=\"http://x.org/offers.htm\">d</a> <a href=\"sub/offers.htm\">e</a> <a href=\"missing.htm\">f</a>\n"
            "<a href=\"index.html\">g</a> <!-- <a href=\"offers.htm\"> --> offers.htm\n");
  // The targets can be empty, since only their names matter here.
  WriteFile(temp_ / "src/offers.htm", "");
  WriteFile(temp_ / "src/notes.txt", "");
  job_.fileNames = {"index.htm", "notes.txt", "offers.htm"};
  job_.options.convertToHtml = true;
  Run(job_);
  EXPECT_EQ(ReadFile(temp_ / "dst/index.html"),
            "<a href=\"offers.html?x=1#top\">a</a> <a href='./notes.html'>b</a> <a href=offers.html>c</a>\n"
            "<area href=\"offers.html\"><iframe src=\"offers.html\"></iframe><link href=\"offers.htm\">\n"
            "<a href=\"http://x.org/offers.htm\">d</a> <a href=\"sub/offers.htm\">e</a> <a href=\"missing.htm\">f</a>\n"
            "<a href=\"index.html\">g</a> <!-- <a href=\"offers.htm\"> --> offers.htm\n");
}

TEST_F(CleanRunTest, ThreadsDoNotChangeTheBytesAndUnlinkingGivesTheSourcesBack) {
  std::mt19937 random(5);
  for (int i = 0; i < 40; ++i) {
    // Counting from 100 gives p100.htm to p139.htm; p120.htm and p139.htm are needed by name
    // below.
    const std::string name = "p" + std::to_string(100 + i) + ".htm";
    std::string page;
    // A page that already holds the run's own mark is drawn again, so that every mark in the
    // output comes from the run and unlinking can be compared with the source.
    do {
      page = "<body>" + support::RandomPage(random);
    } while (page.find("data-quillmere") != std::string::npos);
    WriteFile(temp_ / ("src/" + name), page);
    job_.fileNames.push_back(name);
  }
  job_.keywords = {"garden", "seeds", "compost", "York", "café", "the"};
  // One URL is the name of a page in the job, which sets up the check that p120.htm gets no link
  // to itself.
  job_.urls = {"/1", "/2", "/3", "/p120.htm", "/5"};
  job_.options.maxPerKeyword = 2;
  Run(job_);  // two threads: the destination is another folder
  const auto sideBySide = FolderBytes(temp_ / "dst");

  // A source that is a link makes the run take the files one by one.
  std::filesystem::create_directory(temp_ / "src2");
  for (const std::string& name : job_.fileNames) std::filesystem::copy_file(temp_ / ("src/" + name), temp_ / ("src2/" + name));
  // The copy has to go first, because create_symlink fails on a path that exists. The link leads
  // to the same bytes, so the input of both runs is equal.
  std::filesystem::remove(temp_ / "src2/p139.htm");
  std::filesystem::create_symlink(temp_ / "src/p139.htm", temp_ / "src2/p139.htm");
  std::filesystem::create_directory(temp_ / "dst2");
  ConversionJob inOrder = job_;
  inOrder.sourceFolder = temp_ / "src2";
  inOrder.destinationFolder = temp_ / "dst2";
  Run(inOrder);
  EXPECT_EQ(FolderBytes(temp_ / "dst2"), sideBySide);
  // at() throws if p120.htm has no output, so the check cannot pass on a skipped page.
  EXPECT_EQ(sideBySide.at("p120.htm").find("href=\"/p120.htm\""), std::string::npos) << "a page linked to itself";

  // Pages the run skipped (a NUL byte in the first block) have no output to unlink.
  auto sources = FolderBytes(temp_ / "src");
  std::erase_if(sources, [](const auto& entry) { return SniffBytes(entry.second).kind != FileKind::kText; });
  // This job gets no keywords, URLs, seed or batch: unlinking has to work from the marks in the
  // pages alone.
  ConversionJob unlink;
  unlink.sourceFolder = temp_ / "dst";
  for (const auto& entry : sources) unlink.fileNames.push_back(entry.first);
  unlink.destinationFolder = temp_ / "back";
  unlink.options.mode = LinkingMode::kUnlink;
  Run(unlink);
  EXPECT_EQ(FolderBytes(temp_ / "back"), sources);
}

TEST_F(CleanRunTest, SaysOnceWhatCannotBeLinked) {
  for (const char* name : {"a.htm", "b.htm", "c.htm"}) WriteFile(temp_ / ("src/" + std::string(name)), "garden seeds");
  job_.fileNames = {"a.htm", "b.htm", "c.htm"};
  // With paired URLs "garden" takes "/g" and three entries are left over; the empty one is not
  // counted, hence 2 in the warning. Three pages still give one warning.
  job_.keywords = {"garden", "seeds", "", "compost"};
  job_.urls = {"/g"};
  job_.options.pairUrls = true;
  job_.batch = "b1";
  Run(job_);
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0], "2 keywords have no URL line to pair with and are not linked: \"seeds\", \"compost\".");
  // The page has no body tag, yet its text is linked although the fixture asks for links within
  // the body only.
  EXPECT_EQ(ReadFile(temp_ / "dst/b.htm"), "<a href=\"/g\" data-quillmere=\"b1\">garden</a> seeds");

  // Without URLs nothing is linked; the checks before a run say so, the run does not
  // say it a second time.
  job_.urls.clear();
  Run(job_);
  EXPECT_EQ(warnings_, std::vector<std::string>{});
  EXPECT_EQ(ReadFile(temp_ / "dst/b.htm"), "garden seeds");
}

TEST_F(CleanRunTest, PagesInOtherEncodingsAreLinkedInTheirBytesAndReported) {
  // The stray byte is appended after the encoding step, as it stands for no character in
  // Shift_JIS; it must come through unchanged and be reported as invalid.
  const std::string sjis = support::Encoded("<meta charset=shift_jis><body>東京タワー Tokyo", "Shift_JIS") + "\x80";
  const std::string latin = "<meta charset=latin1><body>Tokyo \xE0 Paris";
  const std::string jis = support::Encoded("<meta charset=iso-2022-jp><body>東京 Tokyo", "ISO-2022-JP");
  WriteFile(temp_ / "src/a.htm", sjis);
  WriteFile(temp_ / "src/b.htm", latin);
  WriteFile(temp_ / "src/c.htm", jis);
  WriteFile(temp_ / "src/d.htm", "<body>東京 Tokyo");
  job_.fileNames = {"a.htm", "b.htm", "c.htm", "d.htm"};
  job_.keywords = {"東京", "Tokyo", "à Paris"};
  job_.urls = {"/u"};
  job_.options.maxPerKeyword = 0;
  RecordingReporter recorder;
  RunControl control;
  // The link records read from the recorder below are asked for here.
  control.keepLinks = true;
  const RunSummary summary = ConversionRun(job_, recorder, control);
  // Joins bytes without converting them, so it serves both for text encoded afterwards and for
  // text that already holds a windows-1252 byte.
  const auto link = [](std::string_view text) { return "<a href=\"/u\" data-quillmere=\"clean\">" + std::string(text) + "</a>"; };
  EXPECT_EQ(ReadFile(temp_ / "dst/a.htm"),
            support::Encoded("<meta charset=shift_jis><body>" + link("東京") + "タワー " + link("Tokyo"), "Shift_JIS") + "\x80");
  EXPECT_EQ(ReadFile(temp_ / "dst/b.htm"), "<meta charset=latin1><body>" + link("Tokyo") + " " + link("\xE0 Paris"));
  EXPECT_EQ(ReadFile(temp_ / "dst/c.htm"), jis);

  ASSERT_EQ(summary.files.size(), 4u);
  EXPECT_EQ(summary.files[0].encoding, "Shift_JIS");
  EXPECT_TRUE(summary.files[0].invalidBytes);
  EXPECT_EQ(summary.files[1].encoding, "windows-1252");
  EXPECT_EQ(summary.files[1].unwritableForms, 1u);
  EXPECT_TRUE(summary.files[2].leftAsItIs);
  // A UTF-8 page without a declared charset has an empty encoding, and the JSON report then leaves
  // the field out.
  EXPECT_EQ(summary.files[3].encoding, "");
  // "à Paris" cannot be written in Shift_JIS, "東京" not in windows-1252.
  EXPECT_EQ(summary.files[0].unwritableForms, 1u);
  EXPECT_EQ(summary.unwritableForms, 2u);
  EXPECT_EQ(summary.keywords[0].unwritableFiles, 1u);
  EXPECT_EQ(summary.keywords[2].unwritableFiles, 1u);
  // The report's link list gives each link in the page's text, as UTF-8, and says which
  // forms a page could not hold.
  const std::vector<LinkRecord>& sjisLinks = recorder.links["a.htm"];
  // One record for the form that cannot be written, which comes first, and two for the links made.
  ASSERT_EQ(sjisLinks.size(), 3u);
  EXPECT_TRUE(sjisLinks[0].unwritable);
  EXPECT_EQ(sjisLinks[1].context, "<meta charset=shift_jis><body>東京タワー Tokyo\uFFFD");
  const std::vector<LinkRecord>& latinLinks = recorder.links["b.htm"];
  ASSERT_EQ(latinLinks.size(), 3u);
  EXPECT_TRUE(latinLinks[0].unwritable);
  EXPECT_EQ(latinLinks[0].keyword, 0u);
  std::ostringstream json;
  WriteJsonReport(json, job_, summary);
  const nlohmann::json report = nlohmann::json::parse(json.str());
  EXPECT_EQ(report["totals"]["unwritableForms"], 2);
  EXPECT_EQ(report["files"][0]["encoding"], "Shift_JIS");
  EXPECT_EQ(report["files"][0]["invalidBytes"], true);
  EXPECT_EQ(report["files"][1]["unwritableForms"], 1);
  EXPECT_EQ(report["files"][2]["leftAsItIs"], true);
  // The parsed report is const, where indexing a missing key is undefined, so absence is tested
  // with contains.
  EXPECT_FALSE(report["files"][3].contains("encoding"));
  EXPECT_EQ(report["keywords"][0]["unwritableFiles"], 1);
  std::ostringstream csv;
  CsvLinkReport rows(csv, job_);
  rows.AddFile(summary.files[1], latinLinks);
  // A form that cannot be written has no line or URL, and the reason takes the place of the
  // context. Context reaches back at most 30 characters: the 27 before "Tokyo" fit, while the 33
  // before "à Paris" lose their first three, so that row starts at "ta charset".
  EXPECT_EQ(csv.str(),
            "file,line,keyword,url,context\r\n"
            "b.htm,,東京,,(cannot be written in windows-1252)\r\n"
            "b.htm,1,Tokyo,/u,<meta charset=latin1><body>Tokyo à Paris\r\n"
            "b.htm,1,à Paris,/u,ta charset=latin1><body>Tokyo à Paris\r\n");
  EXPECT_NE(RunDetailsText(job_, summary).find("b.htm (windows-1252, 1 keyword form it cannot write)"), std::string::npos);

  // Unlinking reads each page as the run did and gives every source back.
  ConversionJob unlink;
  unlink.sourceFolder = temp_ / "dst";
  unlink.fileNames = job_.fileNames;
  unlink.destinationFolder = temp_ / "back";
  unlink.options.mode = LinkingMode::kUnlink;
  Run(unlink);
  EXPECT_EQ(FolderBytes(temp_ / "back"), FolderBytes(temp_ / "src"));
}

TEST_F(CleanRunTest, PagesInUtf16AreLinkedInUtf16AndOnlyTheClassicModeSkipsThem) {
  const auto utf16 = [](std::string_view text, bool bigEndian) {
    return (bigEndian ? "\xFE\xFF"s : "\xFF\xFE"s) + support::Encoded(text, bigEndian ? "UTF-16BE" : "UTF-16LE");
  };
  // The s suffix keeps the NUL bytes, which would otherwise end the string after two bytes. These
  // four opening bytes are the UTF-32 little-endian mark, which begins like the UTF-16 one, so the
  // page must not be taken for UTF-16.
  const std::string wide32 = "\xFF\xFE\0\0<\0\0\0"s;
  WriteFile(temp_ / "src/le.htm", utf16("<title>Tokyo Tower</title><body>東京 Tokyo 𝄞\r\n", false));
  WriteFile(temp_ / "src/be.htm", utf16("<body>Tokyo and the Tokyo Tower", true));
  WriteFile(temp_ / "src/wide.htm", wide32);
  job_.fileNames = {"le.htm", "be.htm", "wide.htm"};
  job_.keywords = {"東京", "Tokyo"};
  job_.urls = {"/u"};
  job_.options.maxPerKeyword = 0;
  job_.options.insertLineBreaks = true;
  job_.options.linkPages = true;
  RecordingReporter recorder;
  const RunSummary summary = ConversionRun(job_, recorder);
  const auto link = [](std::string_view text, std::string_view to = "/u") {
    return "<a href=\"" + std::string(to) + "\" data-quillmere=\"clean\">" + std::string(text) + "</a>";
  };
  // The markup goes in as UTF-16 too; the page's name, read from its UTF-16 title,
  // links from the other page.
  EXPECT_EQ(ReadFile(temp_ / "dst/le.htm"),
            utf16("<title>Tokyo Tower</title><body>" + link("東京") + " " + link("Tokyo") + " 𝄞<br data-quillmere=\"clean\">\r\n",
                  false));
  // The second "Tokyo" belongs to the longer page title, which wins over the keyword and links to
  // le.htm.
  EXPECT_EQ(ReadFile(temp_ / "dst/be.htm"),
            utf16("<body>" + link("Tokyo") + " and the " + link("Tokyo Tower", "le.htm"), true));
  EXPECT_FALSE(std::filesystem::exists(temp_ / "dst/wide.htm"));
  // Three names but two entries: the skipped page has none.
  ASSERT_EQ(summary.files.size(), 2u);
  EXPECT_EQ(summary.files[0].encoding, "UTF-16LE");
  EXPECT_EQ(summary.files[1].encoding, "UTF-16BE");

  ConversionJob unlink;
  unlink.sourceFolder = temp_ / "dst";
  // The skipped page has no output to unlink, so the results are compared file by file and not as
  // whole folders.
  unlink.fileNames = {"le.htm", "be.htm"};
  unlink.destinationFolder = temp_ / "back";
  unlink.options.mode = LinkingMode::kUnlink;
  Run(unlink);
  EXPECT_EQ(ReadFile(temp_ / "back/le.htm"), ReadFile(temp_ / "src/le.htm"));
  EXPECT_EQ(ReadFile(temp_ / "back/be.htm"), ReadFile(temp_ / "src/be.htm"));

  // The classic mode reads bytes, not characters: it leaves UTF-16 pages alone.
  ConversionJob classic = job_;
  // Default options bring the classic mode, while names and keywords stay those of the clean run.
  classic.options = ConversionOptions{};
  classic.destinationFolder = temp_ / "classic";
  std::filesystem::create_directory(classic.destinationFolder);
  Run(classic);
  EXPECT_TRUE(std::filesystem::is_empty(classic.destinationFolder));
}

TEST_F(CleanRunTest, APageLargerThanTheBudgetIsRefusedAndLeavesNothing) {
  // The page of 12 MiB is smaller than the 64 MiB limit and is still refused, so the budget covers
  // more than the source bytes.
  WriteFile(temp_ / "src/big.htm", std::string(12 << 20, 'x'));
  WriteFile(temp_ / "dst/big.htm", "old");
  job_.fileNames = {"big.htm"};
  job_.memoryLimit = std::size_t{64} << 20;
  RecordingReporter recorder;
  try {
    ConversionRun(job_, recorder);
    // Reached only when nothing was thrown; without it a run that succeeds would skip the message
    // check.
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "Not enough memory to convert big.htm");
  }
  // Comparing the whole folder shows that the earlier output is untouched and that no partial file
  // is left beside it.
  EXPECT_EQ(FolderBytes(temp_ / "dst"), (std::map<std::string, std::string>{{"big.htm", "old"}}));
}

}  // namespace
}  // namespace quillmere
