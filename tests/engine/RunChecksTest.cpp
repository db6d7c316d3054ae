/*
 * Feeds job settings and small folders on disk to CheckBeforeRun and CheckFolders, and compares
 * the findings that come back, first by kind and order, then by the exact message, counts and
 * names. The tests share a fixture whose job gives no finding at all, so what a test sees comes
 * from what it changed. The table test works on copies of that job and resets the disk after each
 * row; the later tests change the job itself step by step, so their blocks depend on the ones
 * before them.
 */
#include "engine/RunChecks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::TempFolder;
using support::WriteFile;
using Kind = RunFinding::Kind;
using namespace std::string_literals;

// Keeps the order and any duplicates, so a comparison with the result also fails when findings
// come in another order or when one kind is reported twice.
std::vector<Kind> Kinds(const std::vector<RunFinding>& findings) {
  std::vector<Kind> kinds;
  for (const RunFinding& finding : findings) kinds.push_back(finding.kind);
  return kinds;
}

// Holds a temporary folder with a source of two pages, an empty destination, and a job that links
// them without raising a finding. A change to this starting state affects the expected findings of
// every test below.
class RunChecksTest : public ::testing::Test {
 protected:
  // The folders must exist before a check runs, or the folder findings would stop it early. "cat"
  // and "dog" occur neither in the URL nor in the link markup, and "dst" starts empty, so the job
  // as built here gives an empty list of findings.
  RunChecksTest() {
    std::filesystem::create_directory(temp / "src");
    std::filesystem::create_directory(temp / "dst");
    WriteFile(temp / "src/a.htm", "x");
    WriteFile(temp / "src/b.html", "x");
    job.sourceFolder = temp / "src";
    job.destinationFolder = temp / "dst";
    // With conversion to HTML on, a.htm is written as a.html while b.html keeps its name. The
    // in-place test below relies on having one page of each sort.
    job.fileNames = {"a.htm", "b.html"};
    job.keywords = {"cat", "dog"};
    job.urls = {"http://example.com/pets"};
    job.options.convertToHtml = true;
    // These two options add the target and onMouseOver attributes to the link markup. Rows such as
    // "blank" and "return" need them on to find a keyword there, and their counterparts switch
    // them off again.
    job.options.openInNewWindow = true;
    job.options.hideStatusLink = true;
  }
  TempFolder temp;
  ConversionJob job;
};

// Each row names a situation, changes a copy of the ordinary job, and lists the kinds expected in
// order; an empty list means that the situation must stay silent. A lambda that captures this also
// writes files or changes permissions, and the end of the loop has to undo that.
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
      // The folders: those that stop the run leave out what needs them.
      {"the source folder is missing", [this](ConversionJob& j) { j.sourceFolder = temp / "gone"; }, {Kind::kSourceMissing}},
      {"the source is a file", [this](ConversionJob& j) { j.sourceFolder = temp / "src/a.htm"; }, {Kind::kSourceNotFolder}},
      {"the destination is missing, two levels deep",
       [this](ConversionJob& j) { j.destinationFolder = temp / "new/deeper"; }, {Kind::kDestinationMissing}},
      {"the destination is a file",
       [this](ConversionJob& j) { j.destinationFolder = temp / "src/a.htm"; }, {Kind::kDestinationNotWritable}},
      {"the destination would be made inside a file",
       [this](ConversionJob& j) { j.destinationFolder = temp / "src/a.htm/out"; }, {Kind::kDestinationNotWritable}},
      {"the destination may not be written (root may)",
       [this](ConversionJob&) { ::chmod((temp / "dst").c_str(), 0555); },
       ::geteuid() == 0 ? std::vector<Kind>{} : std::vector<Kind>{Kind::kDestinationNotWritable}},
      {"a stopping destination leaves out the files' findings",
       [this](ConversionJob& j) {
         // The s suffix makes a std::string of full length; as a plain literal the text would end
         // at its first NUL byte. The image would give kNotText by itself, as the next group
         // shows, but a destination that stops the run keeps the files from being looked at.
         WriteFile(temp / "src/c.png", "\x89PNG\r\n\x1a\n\0\0"s);
         j.fileNames.push_back("c.png");
         j.destinationFolder = temp / "src/a.htm";
       },
       {Kind::kDestinationNotWritable}},
      // Files that are not text.
      {"an image among the pages",
       [this](ConversionJob& j) { WriteFile(temp / "src/c.png", "\x89PNG\r\n\x1a\n\0\0"s), j.fileNames.push_back("c.png"); },
       {Kind::kNotText}},
      {"a page with a NUL byte and one in UTF-16",
       [this](ConversionJob& j) {
         // The first page has a NUL byte between ordinary characters, the second starts with the
         // UTF-16 little-endian mark FF FE. Both reasons go into a single kNotText finding.
         WriteFile(temp / "src/c.htm", "<p>a\0b</p>"s), WriteFile(temp / "src/d.htm", "\xff\xfe<\0p\0>\0"s);
         j.fileNames.push_back("c.htm"), j.fileNames.push_back("d.htm");
       },
       {Kind::kNotText}},
      {"an image's output would not replace anything",
       [this](ConversionJob& j) {
         // These bytes hold no NUL, so the image has to be recognised by something else. A skipped
         // file writes no output, so the old c.html is in no danger and kOutputsExist must not
         // appear.
         WriteFile(temp / "src/c.png", "GIF89a\x01\x01"), WriteFile(temp / "dst/c.html", "old");
         j.fileNames.push_back("c.png");
       },
       {Kind::kNotText}},
      // Server pages, renamed only by "Convert files to HTML".
      {"a PHP page renamed",
       [this](ConversionJob& j) { WriteFile(temp / "src/order.PHP", "<?php ?>"), j.fileNames.push_back("order.PHP"); },
       {Kind::kServerPages}},
      {"an ASP and a JSP page, one finding",
       [this](ConversionJob& j) {
         // Two different extensions still give one kServerPages finding, because the kind is
         // reported once and names its files inside the message.
         WriteFile(temp / "src/c.aspx", "x"), WriteFile(temp / "src/d.jsp", "x");
         j.fileNames.push_back("c.aspx"), j.fileNames.push_back("d.jsp");
       },
       {Kind::kServerPages}},
      {"a PHP page keeps its name",
       [this](ConversionJob& j) {
         // The finding is about the renaming and not about the PHP code: with the option off the
         // page stays order.php, so there is nothing to report.
         WriteFile(temp / "src/order.php", "<?php ?>"), j.fileNames.push_back("order.php");
         j.options.convertToHtml = false;
       },
       {}},
      // Markdown keeps its name in the clean modes; the classic mode renames it as any file.
      {"a Markdown page keeps its name in clean mode",
       [this](ConversionJob& j) {
         WriteFile(temp / "src/notes.md", "# x"), j.fileNames.push_back("notes.md");
         j.options.mode = LinkingMode::kClean;
       },
       {Kind::kMarkdownKeepsNames}},
      {"a Markdown page renamed in classic mode",
       [this](ConversionJob& j) { WriteFile(temp / "src/notes.md", "# x"), j.fileNames.push_back("notes.md"); }, {}},
      {"php only inside the name", [this](ConversionJob& j) { WriteFile(temp / "src/php.htm", "x"), j.fileNames.push_back("php.htm"); }, {}},
      // URLs that do not work as addresses; one finding for all of them.
      {"a blank", [](ConversionJob& j) { j.urls = {"https://example.org/my page.html"}; }, {Kind::kBadUrls}},
      {"a quote and an angle bracket",
       [](ConversionJob& j) { j.urls = {"http://a/\"x", "http://a/<b>", "http://b/it's"}; }, {Kind::kBadUrls}},
      {"a javascript: address", [](ConversionJob& j) { j.urls = {"JavaScript:alert(1)"}; }, {Kind::kBadUrls}},
      {"a file: address", [](ConversionJob& j) { j.urls = {"file:///etc/passwd"}; }, {Kind::kBadUrls}},
      {"an empty URL line", [](ConversionJob& j) { j.urls = {"http://a/", ""}; }, {Kind::kBadUrls}},
      {"a quote in clean mode, which quotes and escapes the address",
       [](ConversionJob& j) { j.urls = {"http://b/it's\"<x>"}, j.options.mode = LinkingMode::kClean; }, {}},
      {"addresses that work",
       [](ConversionJob& j) {
         // Covers what a strict scheme check could wrongly refuse: a scheme in capitals, colons
         // that come later in a path or query ("/a/b:c", "q=a:b"), addresses with no scheme at
         // all, and a blank already written as %20.
         j.urls = {"HTTPS://a.example/x?q=a:b#c", "mailto:me@example.org", "ftp://f/", "page.html", "/a/b:c",
                   "../up.htm", "#top", "?q=1", "//cdn.example/x", "http://a/%20b"};
       },
       {}},
      {"taking links out looks at no list",
       [](ConversionJob& j) { j.urls = {"a b"}, j.keywords = {"x", " ", "y "}, j.options.mode = LinkingMode::kUnlink; }, {}},
      // Keywords with blanks; one finding for all of them.
      {"a keyword of only blanks", [](ConversionJob& j) { j.keywords = {"  ", "cat"}; }, {Kind::kBadKeywords}},
      {"a blank after a keyword, another before one",
       [](ConversionJob& j) { j.keywords = {"cat ", "\tdog"}; }, {Kind::kBadKeywords}},
      {"a blank keyword, also found in the markup",
       [](ConversionJob& j) { j.keywords = {"cat", " "}; }, {Kind::kBadKeywords, Kind::kMarkupKeywords}},
      {"blanks inside a keyword and an empty line",
       [](ConversionJob& j) { j.keywords = {"raised beds", "", "cat"}; }, {}},
      // Lists that are not UTF-8: a mistake in clean mode, which reads pages as UTF-8.
      {"clean mode: a Latin-1 keyword",
       [](ConversionJob& j) { j.keywords = {"cat", "caf\xe9"}, j.options.mode = LinkingMode::kClean; },
       {Kind::kListsNotUtf8}},
      {"clean mode: UTF-8 lists in any script",
       [](ConversionJob& j) { j.keywords = {"caf\xc3\xa9", "\xe6\x9d\xb1\xe4\xba\xac"}, j.options.mode = LinkingMode::kClean; },
       {}},
      {"classic mode takes a Latin-1 keyword as bytes", [](ConversionJob& j) { j.keywords = {"cat", "caf\xe9"}; }, {}},
      // Trees and pages linked to each other.
      {"a tree run into a folder that holds the source",
       [this](ConversionJob& j) { j.options.recursive = true, j.destinationFolder = temp.Path(); },
       {Kind::kDestinationAboveSource}},
      {"a flat run into a folder that holds the source", [this](ConversionJob& j) { j.destinationFolder = temp.Path(); }, {}},
      {"a tree run into a folder inside the source, which the tree leaves out",
       [this](ConversionJob& j) {
         // The folder has to exist, or the row would get kDestinationMissing. It is the
         // counterpart of the kDestinationAboveSource row: a tree run may write below its source,
         // but not into a folder that contains the source.
         std::filesystem::create_directory(temp / "src/out");
         j.options.recursive = true, j.destinationFolder = temp / "src/out";
       },
       {}},
      {"pages linked to each other in classic mode", [](ConversionJob& j) { j.options.linkPages = true; },
       {Kind::kPagesNeedCleanMode}},
      {"pages linked to each other with no keyword list of the user's",
       [](ConversionJob& j) { j.keywords.clear(), j.options.linkPages = true, j.options.mode = LinkingMode::kClean; }, {}},
  };
  for (const auto& c : cases) {
    // The row changes a copy, so settings never carry over to the next row. Files and permissions
    // are shared by all rows and are put back by hand at the end of the loop.
    ConversionJob changed = job;
    c.change(changed);
    const std::vector<RunFinding> findings = CheckBeforeRun(changed, "*.htm;*.html");
    EXPECT_EQ(Kinds(findings), c.expected) << c.situation;
    // The folder findings alone are what CheckFolders gives, and only they stop a run.
    std::vector<Kind> folderKinds;
    for (const RunFinding& finding : findings) {
      // Relies on the order of the enumerators: the folder kinds come first, and
      // kDestinationNotWritable is the last of them. A new folder kind has to be declared before
      // it, or this comparison sorts it among the others.
      if (finding.kind <= Kind::kDestinationNotWritable) folderKinds.push_back(finding.kind);
      const bool settingStops = finding.kind == Kind::kDestinationAboveSource || finding.kind == Kind::kPagesNeedCleanMode;
      // Of the folder kinds, kDestinationMissing alone lets the run go on. Outside them two
      // settings stop it, a tree written above its source and pages linked to each other in
      // classic mode; the remaining kinds are warnings.
      EXPECT_EQ(finding.Stops(),
                settingStops || (finding.kind != Kind::kDestinationMissing && finding.kind <= Kind::kDestinationNotWritable))
          << c.situation;
    }
    EXPECT_EQ(Kinds(CheckFolders(changed.sourceFolder, changed.destinationFolder)), folderKinds) << c.situation;
    // One row takes the write permission from "dst". It comes back first, since entries cannot be
    // removed from a folder that its user may not write to.
    std::filesystem::permissions(temp / "dst", std::filesystem::perms::owner_all);
    // Deleting and remaking the folder drops old outputs such as a.html, which would otherwise
    // give the next row an unexpected kOutputsExist.
    std::filesystem::remove_all(temp / "dst");
    std::filesystem::create_directory(temp / "dst");
    // Takes away the pages that rows added to the source. A name that the current row did not
    // write is no error, because remove then just returns false.
    for (const char* name : {"c.png", "c.htm", "d.htm", "order.PHP", "order.php", "c.aspx", "d.jsp", "php.htm"}) {
      std::filesystem::remove(temp / ("src/" + std::string(name)));
    }
  }
}

// Checks the wording in four stages on one job: empty lists, a run in place, clean mode, and
// taking links out. Each stage keeps the files and settings of the one before, so moving a block
// changes what the later ones find.
TEST_F(RunChecksTest, MessagesNameWhatWasFound) {
  job.fileNames.clear();
  job.urls.clear();
  // Six of the eight words occur in the markup; "cat" and "dog" do not. "cat" also has to stand
  // first, because the first keyword is exempt: no link exists yet when it is applied.
  job.keywords = {"cat", "href", "dog", "target", "a", "return", "window", "status"};
  const std::vector<RunFinding> findings = CheckBeforeRun(job, "*.htm, *.html");
  ASSERT_EQ(Kinds(findings), (std::vector<Kind>{Kind::kNoFiles, Kind::kNoUrls, Kind::kMarkupKeywords}));
  // The hint about ";" belongs to this filter, which separates its masks with a comma. The message
  // for "*.txt" in the tree test below ends without it.
  EXPECT_EQ(findings[0].message, "No file in " + job.sourceFolder +
                                     " matches the filter \"*.htm, *.html\"; nothing will be converted. Masks are "
                                     "separated by \";\", not \",\".");
  // The finding carries all six keywords, while its message spells out five and sums up the last,
  // "status", as "and 1 more".
  EXPECT_EQ(findings[2].keywords, (std::vector<std::string>{"href", "target", "a", "return", "window", "status"}));
  EXPECT_EQ(findings[2].message,
            "The keywords \"href\" (in the markup \" href=\"), \"target\" (in the markup \"target=_blank\"), \"a\" (in "
            "the markup \"<a \"), \"return\" (in the markup \"onMouseOver=\"window.status=''; return true;\"\"), "
            "\"window\" (in the markup \"onMouseOver=\"window.status=''; return true;\"\") and 1 more occur in the link "
            "markup and will be linked again inside every earlier link, multiplying the output.");

  // In place: the sources that the outputs replace are counted apart from other files.
  job.fileNames = {"a.htm", "b.html"};
  // In place, b.html is written over itself, so one source file is replaced. The output of a.htm
  // is a.html, which is on disk but not in the job's list, so it counts as the one other existing
  // file. Neither count includes the other's file.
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

  // Lists that are not UTF-8 text, in clean mode: the first such line of each.
  job.keywords = {"cat", "caf\xe9"};
  job.urls = {"http://a.example/\xff"};
  const std::vector<RunFinding> encodings = CheckBeforeRun(job, "*.htm");
  // Looked up by kind because the job still runs in place and gives other findings as well, so the
  // position of this one is not what is being tested.
  const auto notUtf8 = std::find_if(encodings.begin(), encodings.end(),
                                    [](const RunFinding& f) { return f.kind == Kind::kListsNotUtf8; });
  ASSERT_NE(notUtf8, encodings.end());
  EXPECT_EQ(notUtf8->message,
            "Line 2 of the keyword list is the first that is not UTF-8 text; save the list as UTF-8. Line 1 of the "
            "URL list is the first that is not UTF-8 text; save the list as UTF-8.");

  job.options.mode = LinkingMode::kUnlink;
  job.keywords.clear();
  EXPECT_EQ(Kinds(CheckBeforeRun(job, "*.htm")), (std::vector<Kind>{Kind::kSameFolder, Kind::kOutputsExist}));
}

TEST_F(RunChecksTest, TreesAreNamedByTheirFolders) {
  // A flat run hears what its sub-folders hold, folder by folder.
  const SubfolderFiles left{5, {"blog", "blog/2024", "docs", "docs/guide", "docs/api", "shop"}};
  // The third argument tells the check what a flat run leaves behind in sub-folders; the job
  // itself lists only the two top-level pages.
  const std::vector<RunFinding> flat = CheckBeforeRun(job, "*.htm;*.html", left);
  ASSERT_EQ(Kinds(flat), (std::vector<Kind>{Kind::kSubfoldersLeft}));
  // The message names the first five folders in the order given, each with a slash at its end, and
  // sums up the sixth as "and 1 more".
  EXPECT_EQ(flat[0].message,
            "5 files in 6 sub-folders match the filter but will not be converted: blog/, blog/2024/, docs/, "
            "docs/guide/, docs/api/ and 1 more. Tick \"Include subfolders\" (Options...) or use --recursive to "
            "convert them too.");
  // The count is the number of files, 5, and not the number of folders, 6.
  EXPECT_EQ(flat[0].count, 5u);

  // A tree run hears none of that, and its findings name the tree.
  job.options.recursive = true;
  job.fileNames = {"a.htm", "b.html", "blog/c.htm"};
  std::filesystem::create_directories(temp / "src/blog");
  std::filesystem::create_directories(temp / "dst/blog");
  WriteFile(temp / "src/blog/c.htm", "x");
  WriteFile(temp / "dst/a.html", "old");
  WriteFile(temp / "dst/blog/c.html", "old");
  // The same sub-folder figures are passed in again and must now be ignored. Two of the three
  // outputs exist, a.html and blog/c.html; b.html has no old copy. The top folder counts as a
  // folder too, which makes "2 files in 2 folders".
  const std::vector<RunFinding> tree = CheckBeforeRun(job, "*.htm;*.html", left);
  ASSERT_EQ(Kinds(tree), (std::vector<Kind>{Kind::kOutputsExist}));
  EXPECT_EQ(tree[0].message, "2 files in 2 folders of the destination already exist and will be replaced.");
  job.fileNames.clear();
  const std::vector<RunFinding> none = CheckBeforeRun(job, "*.txt");
  ASSERT_EQ(Kinds(none), (std::vector<Kind>{Kind::kNoFiles}));
  EXPECT_EQ(none[0].message, "No file in " + job.sourceFolder +
                                 " or its sub-folders matches the filter \"*.txt\"; nothing will be converted.");
}

// Puts several causes of each kind into one job to check that each kind gives one finding, that
// its message groups the causes by reason, and that repeated entries are named once.
TEST_F(RunChecksTest, EachCauseIsNamedOnceWithWhatCausesIt) {
  WriteFile(temp / "src/logo.png", "\x89PNG\r\n\x1a\n\0\0"s);
  WriteFile(temp / "src/blob.htm", "<p>\0</p>"s);
  // This page also contains a NUL byte, but its mark FE FF is what counts: it is reported as
  // UTF-16 text in a sentence of its own and not among the files that are not text.
  WriteFile(temp / "src/wide.htm", "\xfe\xff\0<"s);
  WriteFile(temp / "src/order.php", "<?php echo 1; ?>");
  WriteFile(temp / "src/shop.asp", "<% x %>");
  job.fileNames = {"a.htm", "blob.htm", "logo.png", "order.php", "shop.asp", "wide.htm"};
  // " " stands first and is therefore exempt from the markup check, and a tab does not occur in
  // the markup. That leaves "pets", which is part of the first URL, as the only markup keyword.
  job.keywords = {" ", "cat ", "pets", "\t", "dog"};
  // The address with a blank is listed twice. The message still says "2 URLs", and the names hold
  // it once, in the place where it first appears.
  job.urls = {"http://example.com/pets", "https://example.org/my page.html", "javascript:alert(1)",
              "https://example.org/my page.html"};
  const std::vector<RunFinding> findings = CheckBeforeRun(job, "*");
  ASSERT_EQ(Kinds(findings), (std::vector<Kind>{Kind::kNotText, Kind::kServerPages, Kind::kBadUrls,
                                                Kind::kBadKeywords, Kind::kMarkupKeywords}));
  EXPECT_EQ(findings[0].message,
            "2 files are not text and will be skipped: blob.htm (a NUL byte in the first 4 KiB) and logo.png (PNG image). "
            "1 file is in a wide encoding, which this mode does not convert, and will be skipped: wide.htm (UTF-16 text).");
  // Counts skipped files for either reason: two that are not text and one in a wide encoding.
  EXPECT_EQ(findings[0].count, 3u);
  EXPECT_EQ(findings[1].message,
            "\"Convert files to HTML\" will rename 2 server pages to .html, where a web server sends the code instead "
            "of running it: order.php and shop.asp. Turn the option off to keep their names.");
  EXPECT_EQ(findings[2].message,
            "2 URLs do not work as link addresses: \"https://example.org/my page.html\" (a blank) and "
            "\"javascript:alert(1)\" (the scheme \"javascript\"). Write blanks, quotes and angle brackets as %20, %22, "
            "%27, %3C and %3E; use http, https, mailto, ftp or a relative address.");
  EXPECT_EQ(findings[2].names, (std::vector<std::string>{"https://example.org/my page.html", "javascript:alert(1)"}));
  EXPECT_EQ(findings[3].message,
            "Keyword lines 1 and 4 are only blanks and would link every blank of every page. The keyword \"cat \" "
            "begins or ends with a blank and will match only where that blank is too.");
  EXPECT_EQ(findings[3].keywords, (std::vector<std::string>{" ", "cat ", "\t"}));
  // The markup finding names the piece of the link markup each keyword comes from.
  EXPECT_EQ(findings[4].keywords, (std::vector<std::string>{"pets"}));
  EXPECT_EQ(findings[4].message,
            "The keyword \"pets\" occurs in the link markup (in the URL \"http://example.com/pets\") and will be "
            "linked again inside every earlier link, multiplying the output.");

  // Folders, each with its own words; nothing else is looked at when one stops the run.
  const std::string file = temp / "src/a.htm";
  // Only the folder pair matters here. "out/new" lacks its parent as well, yet is merely missing
  // because both levels can be made; a path below a regular file can never be made and says why.
  // With both names empty, the source is reported before the destination.
  const struct {
    std::string source, destination;
    std::vector<std::string> messages;
  } folders[] = {
      {temp / "gone", temp / "dst", {"Source folder does not exist: " + temp / "gone"}},
      {file, temp / "dst", {"Source is not a folder: " + file}},
      {temp / "src", temp / "out/new", {"Destination folder does not exist: " + temp / "out/new"}},
      {temp / "src", file, {"Destination is not a folder: " + file}},
      {temp / "src", file + "/new",
       {"Destination folder does not exist and cannot be created: " + file + "/new (not a directory)"}},
      {"", "", {"No source folder was chosen.", "No destination folder was chosen."}},
  };
  for (const auto& f : folders) {
    std::vector<std::string> messages;
    for (const RunFinding& finding : CheckFolders(f.source, f.destination)) messages.push_back(finding.message);
    EXPECT_EQ(messages, f.messages) << f.source << " -> " << f.destination;
  }
  // Root is not held back by the missing write permission, so these messages can only be expected
  // for other users.
  if (::geteuid() != 0) {
    ::chmod((temp / "dst").c_str(), 0555);
    // The same read-only folder is tried in two ways: as the destination itself, which exists but
    // is not writable, and as the parent of a new folder, which then cannot be created. Both
    // messages end with the reason given by the system.
    const std::vector<RunFinding> readOnly = CheckFolders(temp / "src", temp / "dst");
    ASSERT_EQ(readOnly.size(), 1u);
    EXPECT_EQ(readOnly[0].message, "Destination folder is not writable: " + temp / "dst" + " (permission denied)");
    EXPECT_EQ(CheckFolders(temp / "src", temp / "dst/new")[0].message,
              "Destination folder does not exist and cannot be created: " + temp / "dst/new" + " (permission denied)");
  }
}

}  // namespace
}  // namespace quillmere
