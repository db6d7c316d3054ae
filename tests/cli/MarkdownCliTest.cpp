// quillmere-cli on Markdown pages, end to end: *.md files are Markdown and keep their
// names, --markdown makes every file Markdown, --unlink gives them back, and with
// --link-pages a Markdown page is named by its front matter and heading and linked by
// the address --md-link-ext asks for.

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

// Builds a small site with the same sentence in a Markdown, an HTML and a text file, runs the
// program on it and compares mostly whole files byte for byte. The tests go through Run, which has
// the destination created, so each can name new folders and feed one run's output to the next. The
// page-linking test replaces the guide and adds a second page, because there the link texts come
// from the pages and not from a keyword list.
class MarkdownCliTest : public ::testing::Test {
 protected:
  MarkdownCliTest() {
    std::filesystem::create_directory(temp_ / "site");
    WriteFile(temp_ / "kw.txt", "compost\n");
    WriteFile(temp_ / "urls.txt", "https://example.org/soil\n");
    // The word stands in the front matter, the heading, a paragraph and a fenced block; only the
    // one in the paragraph is expected to become a link.
    WriteFile(temp_ / "site/guide.md", "---\ntitle: compost\n---\n# Compost\n\nMake compost.\n\n```\ncompost\n```\n");
    WriteFile(temp_ / "site/page.htm", "<p>Make compost.</p>\n");
    WriteFile(temp_ / "site/notes.txt", "Make compost.\n");
  }
  support::CliResult Run(const std::string& arguments) {
    return RunCli(temp_, temp_.Path(), "--create-destination " + arguments);
  }
  TempFolder temp_;
};

TEST_F(MarkdownCliTest, MarkdownFilesAreLinkedAsMarkdownAndKeepTheirNames) {
  // --html renames page.htm and notes.txt to .html, which makes the unchanged name of guide.md a
  // real exception.
  const support::CliResult result = Run("--mode clean --html --filter '*.md;*.htm;*.txt' --batch m1 -k kw.txt -u urls.txt site out");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The batch name m1 appears nowhere in the expected text, unlike in an HTML link, whose mark
  // carries it.
  EXPECT_EQ(ReadFile(temp_ / "out/guide.md"),
            "---\ntitle: compost\n---\n# Compost\n\nMake [compost](<https://example.org/soil> \"\").\n\n```\ncompost\n```\n");
  EXPECT_NE(ReadFile(temp_ / "out/page.html").find("<a href=\"https://example.org/soil\""), std::string::npos);
  EXPECT_NE(ReadFile(temp_ / "out/notes.html").find("<a href="), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(temp_ / "out/guide.html"));

  // --markdown: every file is Markdown, and --unlink reads them so too.
  ASSERT_EQ(Run("--mode clean --no-html --markdown --filter '*.txt' -k kw.txt -u urls.txt site md").exitCode, 0);
  EXPECT_EQ(ReadFile(temp_ / "md/notes.txt"), "Make [compost](<https://example.org/soil> \"\").\n");
  // The name notes.txt does not say that the page is Markdown, so --markdown has to be given again
  // for the way back.
  ASSERT_EQ(Run("--unlink --no-html --markdown --filter '*.txt' md back").exitCode, 0);
  EXPECT_EQ(ReadFile(temp_ / "back/notes.txt"), "Make compost.\n");
}

TEST_F(MarkdownCliTest, UnlinkingGivesTheMarkdownBack) {
  // The unlinking run below repeats this filter; notes.txt matches neither mask and is therefore
  // taken out of the expected tree.
  ASSERT_EQ(Run("--mode clean --no-html --filter '*.md;*.htm' --max-per-keyword 0 -k kw.txt -u urls.txt site out").exitCode, 0);
  ASSERT_EQ(Run("--unlink --no-html --filter '*.md;*.htm' out back").exitCode, 0);
  auto site = FolderBytes(temp_ / "site");
  site.erase("notes.txt");
  EXPECT_EQ(FolderBytes(temp_ / "back"), site);
  // The marks of a Markdown page carry no batch, so one batch's unlinking leaves them.
  ASSERT_EQ(Run("--unlink --no-html --batch b9 --filter '*.md' out kept").exitCode, 0);
  // The page is still written to kept, with its links in place, rather than skipped.
  EXPECT_EQ(ReadFile(temp_ / "kept/guide.md"), ReadFile(temp_ / "out/guide.md"));
}

TEST_F(MarkdownCliTest, LinkPagesNamesMarkdownPagesAndLinksThemAsAsked) {
  // The title and the alias are the two names other.md mentions, and both must lead to this one
  // page. No keyword or URL list is passed, so the links can only come from the page names.
  WriteFile(temp_ / "site/guide.md", "---\ntitle: \"Compost Guide\"\naliases:\n  - Humus Heaps\n---\n# The Guide\n");
  WriteFile(temp_ / "site/other.md", "Read the Compost Guide, about Humus Heaps.\n");
  struct Case {
    const char* extension;
    const char* address;
  };
  for (const Case& c : {Case{"", "guide.md"}, Case{"--md-link-ext html", "guide.html"}, Case{"--md-link-ext none", "guide"}}) {
    // Each round starts without the folder, so the page read below cannot be left over from the
    // round before.
    std::filesystem::remove_all(temp_ / "out");
    const support::CliResult result =
        Run(std::string("--mode clean --link-pages --max-per-keyword 0 --filter '*.md' ") + c.extension + " site out");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The part of a link after its text: for "html" it is ](<guide.html> ""), which turns the
    // title into [Compost Guide](<guide.html> "").
    const std::string link = std::string("](<") + c.address + "> \"\")";
    EXPECT_EQ(ReadFile(temp_ / "out/other.md"),
              "Read the [Compost Guide" + link + ", about [Humus Heaps" + link + ".\n")
        << c.extension;
  }
}

TEST_F(MarkdownCliTest, WrongCombinationsAreUsageErrors) {
  // --markdown is tried without a mode and in classic mode, --md-link-ext without --link-pages,
  // and then with "htm", which is not one of its values.
  for (const char* arguments : {"--markdown site out", "--mode classic --markdown site out",
                                "--mode clean --md-link-ext html site out",
                                "--mode clean --link-pages --md-link-ext htm site out"}) {
    const support::CliResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, 2) << arguments;
    EXPECT_EQ(result.err.rfind("quillmere-cli: ", 0), 0u) << result.err;
  }
  // Run asks for the destination to be created, so its absence shows that each case stopped before
  // that step.
  EXPECT_FALSE(std::filesystem::exists(temp_ / "out"));
}

}  // namespace
}  // namespace quillmere
