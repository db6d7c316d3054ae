// quillmere-cli end to end: the program is started as a user would start it, on
// temporary folders, and its outputs, messages and exit codes are checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/support/RunCli.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::ReadFile;
using support::TempFolder;
using support::WriteFile;

using Result = support::CliResult;
using support::RunCli;

// Builds a small source folder, a keyword list and a URL list for each test, runs the command line
// on them, and compares exit code, both output streams and the destination's files with fixed
// expectations. A fixed seed makes the random choice of URL repeatable, so whole pages can be
// compared byte for byte. Exit code 0 means converted, 1 a failure during the run, and 2 arguments
// or folders refused before anything is written. Tests that expect a refusal also check that the
// destination stayed empty.
const char kPage[] =
    "<html><head><title>cat</title></head>\n"
    "<body>\n"
    "<p>A cat and a dog.</p>\n"
    "<a href=\"x\">cat</a> <i>dog</i>\n"
    "</body></html>\n";

class QuillmereCliTest : public ::testing::Test {
 protected:
  // The order of kw.txt matters: draws are made for cat before dog. The CRLF ends in urls.txt must
  // not reach the written addresses, and skip.md holds both keywords to show that its type is
  // passed over.
  QuillmereCliTest() {
    std::filesystem::create_directory(temp_ / "src");
    std::filesystem::create_directory(temp_ / "dst");
    WriteFile(temp_ / "src/page.htm", kPage);
    WriteFile(temp_ / "src/notes.txt", "<p>dog</p>\n");
    WriteFile(temp_ / "src/skip.md", "cat dog\n");
    WriteFile(temp_ / "kw.txt", "cat\ndog\n");
    WriteFile(temp_ / "urls.txt", "http://one/\r\nhttp://two/\r\n");
  }

  std::string Dst(const std::string& name) const { return ReadFile(temp_ / ("dst/" + name)); }
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  // Sub-folders of dst are listed too, but not their contents.
  std::vector<std::string> DstNames() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(temp_ / "dst")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder temp_;
};

// Expected bytes worked out by hand from the generator's first states for seed 7.
TEST_F(QuillmereCliTest, SeededRunGivesTheExpectedBytesWithDefaultOptions) {
  const Result result = RunCli(temp_, temp_.Path(), "--seed 7 -k kw.txt -u urls.txt src dst");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Operation Accomplished!\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(DstNames(), (std::vector<std::string>{"notes.html", "page.html"}));

  // A draw of 0 picks the first URL and 1 the second, so cat in the paragraph goes to one and dog
  // to two. The source has bare line feeds; the output has CRLF.
  const std::string link = "<a onMouseOver=\"window.status=''; return true;\" target=_blank href=";
  // Draws: <body> line 0,1; the paragraph 0 (cat) 1 (dog); the text after the anchor 0 (dog).
  EXPECT_EQ(Dst("page.html"),
            "<html><head><title>cat</title></head>\r\n"
            "<body>\r\n"
            "<p>A " + link + "http://one/>cat</a> and a " + link + "http://two/>dog</a>.</p>\r\n"
            "<a href=\"x\">cat</a> <i>" + link + "http://one/>dog</a></i>\r\n"
            "</body></html>\r\n");
  EXPECT_EQ(Dst("notes.html"), "<p>dog</p>\r\n");  // no <body>: nothing is linked
}

TEST_F(QuillmereCliTest, SeededRunGivesTheExpectedBytesWithEveryOptionTurned) {
  // With --no-html the files keep their names, and --no-body-only opens the title and notes.txt,
  // which has no body, to linking. The three spaces in the expected anchors are the gaps around
  // the two attributes switched off here.
  const Result result = RunCli(temp_, temp_.Path(),
                               "--seed 7 -k kw.txt -u urls.txt --no-html --no-new-window --no-hide-status "
                               "--no-body-only --line-breaks src dst");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(DstNames(), (std::vector<std::string>{"notes.txt", "page.htm"}));
  // Every segment draws now: notes 0,1; title line 0,1; <body> 0,0; paragraph 0,1;
  // after the anchor 1,0; last line 1,1.
  EXPECT_EQ(Dst("notes.txt"), "<p><a   href=http://two/>dog</a></p><BR>\r\n");
  // Both keywords draw for each segment, even when one is absent. After the anchor, 1 is spent on
  // cat, which is not there, and 0 sends dog to the first URL.
  EXPECT_EQ(Dst("page.htm"),
            "<html><head><title><a   href=http://one/>cat</a></title></head><BR>\r\n"
            "<body><BR>\r\n"
            "<p>A <a   href=http://one/>cat</a> and a <a   href=http://two/>dog</a>.</p><BR>\r\n"
            "<a href=\"x\">cat</a> <i><a   href=http://one/>dog</a></i><BR>\r\n"
            "</body></html><BR>\r\n");
}

TEST_F(QuillmereCliTest, PathsAreTakenFromTheFolderTheCommandStartedIn) {
  std::filesystem::create_directory(temp_ / "src/sub");
  // Started in src, so "." is the source and the lists and destination are one level up. The
  // quotes keep a shell from expanding the pattern. Neither notes.txt nor the new sub-folder may
  // leave anything in dst.
  const Result result = RunCli(temp_, temp_ / "src", "-k ../kw.txt --filter '*.htm' . ../dst");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(DstNames(), (std::vector<std::string>{"page.html"}));
}

TEST_F(QuillmereCliTest, UsageErrorsExitWithTwoAndConvertNothing) {
  // Seeds are bounded by 32 unsigned bits: 4294967296 is 2^32, one too many, while 4294967295 is
  // accepted at the end of this test.
  const char* cases[] = {
      "--bogus src dst",
      "src",
      "--seed x src dst",
      "--seed -1 src dst",
      "--seed 4294967296 src dst",
      "-k missing.txt src dst",
  };
  for (const char* arguments : cases) {
    const Result result = RunCli(temp_, temp_.Path(), arguments);
    EXPECT_EQ(result.exitCode, 2) << arguments;
    EXPECT_EQ(result.err.rfind("quillmere-cli: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("Usage: quillmere-cli [OPTIONS] SOURCE_DIR DEST_DIR"), std::string::npos);
    EXPECT_EQ(result.out, "");
  }
  // Must stay ahead of the last run below, which is valid and has dst as its destination.
  EXPECT_TRUE(DstNames().empty());

  const Result help = RunCli(temp_, temp_.Path(), "--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--line-breaks / --no-line-breaks"), std::string::npos);
  EXPECT_EQ(RunCli(temp_, temp_.Path(), "--version").exitCode, 0);
  EXPECT_EQ(RunCli(temp_, temp_.Path(), "--seed 4294967295 src dst").exitCode, 0);
}

TEST_F(QuillmereCliTest, RunFailuresExitWithOneAndTheMessageAndWhere) {
  // Messages carry resolved paths, so the expected path is resolved too; the temporary folder may
  // be reached through a symbolic link.
  const std::string here = std::filesystem::canonical(temp_.Path()).string();
  std::filesystem::create_directory(temp_ / "dst/page.html");  // an output name that is a folder
  const Result result = RunCli(temp_, temp_.Path(), "-k kw.txt -u urls.txt src dst");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(support::WithoutWarnings(result.err), "I/O error 21. (writing " + here + "/dst/page.html)\n");
  EXPECT_EQ(result.out, "");
}

// Folders the run cannot use end it with 2 before anything is written: no output, no
// folder, no report.
TEST_F(QuillmereCliTest, UnusableFoldersExitWithTwoBeforeAnythingIsWritten) {
  const std::string here = std::filesystem::canonical(temp_.Path()).string();
  const struct {
    std::string arguments;
    std::string message;  // the whole of standard error; "" where only the path is fixed
  } cases[] = {
      {"missing dst", "Source folder does not exist: " + here + "/missing"},
      {"src/page.htm dst", "Source is not a folder: " + here + "/src/page.htm"},
      {"missing missing/deeper", "Source folder does not exist: " + here + "/missing"},  // created for nothing otherwise
      {"--create-destination missing missing/deeper", "Source folder does not exist: " + here + "/missing"},
      {"src missing/deeper",
       "Destination folder does not exist: " + here + "/missing/deeper (--create-destination creates it)"},
      {"--dry-run --create-destination src missing",
       "Destination folder does not exist: " + here + "/missing (a dry run creates nothing)"},
      {"src src/page.htm", ""},  // a file where the destination folder belongs
  };
  for (const auto& c : cases) {
    // Every case asks for a report, so that a missing r.json proves the run stopped early and not
    // that no report was wanted.
    const Result result = RunCli(temp_, temp_.Path(), "-k kw.txt -u urls.txt --report r.json " + c.arguments);
    EXPECT_EQ(result.exitCode, 2) << c.arguments;
    if (c.message.empty()) {
      EXPECT_EQ(result.err.rfind("quillmere-cli: ", 0), 0u) << result.err;
      EXPECT_NE(result.err.find(here + "/src/page.htm"), std::string::npos) << result.err;
    } else {
      // Equality, not a search: unlike the option errors above, these messages are not followed by
      // the usage text.
      EXPECT_EQ(result.err, "quillmere-cli: " + c.message + "\n") << c.arguments;
    }
    EXPECT_EQ(result.out, "");
    // Covers missing/deeper as well, since that folder cannot exist without its parent.
    EXPECT_FALSE(std::filesystem::exists(temp_ / "missing")) << c.arguments;
    EXPECT_FALSE(std::filesystem::exists(temp_ / "r.json")) << c.arguments;
  }
  EXPECT_TRUE(DstNames().empty());
}

TEST_F(QuillmereCliTest, CreateDestinationMakesTheFolderAndItsParents) {
  // Neither made nor made/deeper exists yet, so two levels have to be created.
  const Result result =
      RunCli(temp_, temp_.Path(), "--seed 7 -k kw.txt -u urls.txt --create-destination src made/deeper");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFile(temp_ / "made/deeper/notes.html"), "<p>dog</p>\r\n");
  // An existing destination is used as it is.
  EXPECT_EQ(RunCli(temp_, temp_.Path(), "--seed 7 -k kw.txt -u urls.txt --create-destination src dst").exitCode, 0);
  EXPECT_EQ(DstNames(), (std::vector<std::string>{"notes.html", "page.html"}));
}

}  // namespace
}  // namespace quillmere
