#include "engine/RunChecks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::TempFolder;
using support::WriteFile;
using Kind = RunFinding::Kind;

std::vector<Kind> Kinds(const std::vector<RunFinding>& findings) {
  std::vector<Kind> kinds;
  for (const RunFinding& finding : findings) kinds.push_back(finding.kind);
  return kinds;
}

class RunChecksTest : public ::testing::Test {
 protected:
  RunChecksTest() {
    std::filesystem::create_directory(temp / "src");
    std::filesystem::create_directory(temp / "dst");
    WriteFile(temp / "src/a.htm", "x");
    WriteFile(temp / "src/b.html", "x");
    job.sourceFolder = temp / "src";
    job.destinationFolder = temp / "dst";
    job.fileNames = {"a.htm", "b.html"};
    job.keywords = {"cat", "dog"};
    job.urls = {"http://example.com/pets"};
    job.options.convertToHtml = true;
    job.options.openInNewWindow = true;
    job.options.hideStatusLink = true;
  }
  TempFolder temp;
  ConversionJob job;
};

TEST_F(RunChecksTest, SituationsThatDoAndDoNotWarn) {
  const struct {
    const char* situation;
    std::function<void(ConversionJob&)> change;
    std::vector<Kind> expected;
  } cases[] = {
      {"an ordinary run", [](ConversionJob&) {}, {}},
      {"no file matches", [](ConversionJob& j) { j.fileNames.clear(); }, {Kind::kNoFiles}},
      {"no keywords", [](ConversionJob& j) { j.keywords.clear(); }, {Kind::kNoKeywords}},
      {"no keywords and no URLs", [](ConversionJob& j) { j.keywords.clear(), j.urls.clear(); }, {Kind::kNoKeywords}},
      {"keywords without URLs", [](ConversionJob& j) { j.urls.clear(); }, {Kind::kNoUrls}},
      {"in place", [](ConversionJob& j) { j.destinationFolder = j.sourceFolder; }, {Kind::kSameFolder}},
      {"in place, the same folder by another path",
       [](ConversionJob& j) { j.destinationFolder = j.sourceFolder + "/."; }, {Kind::kSameFolder}},
      {"outputs exist",
       [this](ConversionJob&) { WriteFile(temp / "dst/a.html", "old"); }, {Kind::kOutputsExist}},
      {"other files in the destination do not count",
       [this](ConversionJob&) { WriteFile(temp / "dst/other.html", "old"); }, {}},
      // Keywords in the markup, linked again inside earlier links.
      {"a keyword in a URL", [](ConversionJob& j) { j.keywords = {"cat", "example"}; }, {Kind::kMarkupKeywords}},
      {"href", [](ConversionJob& j) { j.keywords = {"cat", "href"}; }, {Kind::kMarkupKeywords}},
      {"target", [](ConversionJob& j) { j.keywords = {"cat", "blank"}; }, {Kind::kMarkupKeywords}},
      {"target without the option", [](ConversionJob& j) { j.keywords = {"cat", "blank"}, j.options.openInNewWindow = false; }, {}},
      {"status", [](ConversionJob& j) { j.keywords = {"cat", "return"}; }, {Kind::kMarkupKeywords}},
      {"status without the option", [](ConversionJob& j) { j.keywords = {"cat", "return"}, j.options.hideStatusLink = false; }, {}},
      {"the closing tag", [](ConversionJob& j) { j.keywords = {"cat", "/a"}; }, {Kind::kMarkupKeywords}},
      {"a single letter", [](ConversionJob& j) { j.keywords = {"cat", "a"}; }, {Kind::kMarkupKeywords}},
      {"first in the list: no link exists yet", [](ConversionJob& j) { j.keywords = {"href", "cat"}; }, {}},
      {"the markup keyword in clean mode", [](ConversionJob& j) { j.keywords = {"cat", "href"}, j.options.mode = LinkingMode::kClean; }, {}},
      {"a word that only looks like markup", [](ConversionJob& j) { j.keywords = {"cat", "hrefs"}; }, {}},
  };
  for (const auto& c : cases) {
    ConversionJob changed = job;
    c.change(changed);
    EXPECT_EQ(Kinds(CheckBeforeRun(changed, "*.htm;*.html")), c.expected) << c.situation;
    std::filesystem::remove_all(temp / "dst");
    std::filesystem::create_directory(temp / "dst");
  }
}

TEST_F(RunChecksTest, MessagesNameWhatWasFound) {
  job.fileNames.clear();
  job.urls.clear();
  job.keywords = {"cat", "href", "dog", "target", "a", "return", "window", "status"};
  const std::vector<RunFinding> findings = CheckBeforeRun(job, "*.htm, *.html");
  ASSERT_EQ(Kinds(findings), (std::vector<Kind>{Kind::kNoFiles, Kind::kNoUrls, Kind::kMarkupKeywords}));
  EXPECT_EQ(findings[0].message, "No file in " + job.sourceFolder +
                                     " matches the filter \"*.htm, *.html\"; nothing will be converted. Masks are "
                                     "separated by \";\", not \",\".");
  EXPECT_EQ(findings[2].keywords, (std::vector<std::string>{"href", "target", "a", "return", "window", "status"}));
  EXPECT_EQ(findings[2].message,
            "The keywords \"href\", \"target\", \"a\", \"return\", \"window\" and 1 more occur in the link markup and "
            "will be linked again inside every earlier link, multiplying the output.");

  // In place: the sources that the outputs replace are counted apart from other files.
  job.fileNames = {"a.htm", "b.html"};
  job.destinationFolder = job.sourceFolder;
  WriteFile(temp / "src/a.html", "an earlier output");
  const std::vector<RunFinding> inPlace = CheckBeforeRun(job, "*.htm;*.html");
  ASSERT_EQ(Kinds(inPlace), (std::vector<Kind>{Kind::kNoUrls, Kind::kSameFolder, Kind::kOutputsExist,
                                               Kind::kMarkupKeywords}));
  EXPECT_EQ(inPlace[1].message, "The destination is the source folder: 1 of the source files will be replaced by "
                                "their converted copies.");
  EXPECT_EQ(inPlace[2].message, "1 file in the destination already exists and will be replaced.");

  // Clean mode links nothing without URLs (and never inside links); taking links out
  // needs no lists at all.
  job.options.mode = LinkingMode::kClean;
  const std::vector<RunFinding> clean = CheckBeforeRun(job, "*.htm");
  ASSERT_EQ(Kinds(clean), (std::vector<Kind>{Kind::kNoUrls, Kind::kSameFolder, Kind::kOutputsExist}));
  EXPECT_EQ(clean[0].message, "The URL list is empty: nothing will be linked.");
  job.options.mode = LinkingMode::kUnlink;
  job.keywords.clear();
  EXPECT_EQ(Kinds(CheckBeforeRun(job, "*.htm")), (std::vector<Kind>{Kind::kSameFolder, Kind::kOutputsExist}));
}

}  // namespace
}  // namespace quillmere
