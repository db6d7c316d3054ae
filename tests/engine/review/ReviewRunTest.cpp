// Review before writing: the suggestions of a clean run, and runs that apply them.
// Unedited, applying writes the run's own bytes; edited, exactly the links kept; a
// changed source is refused; a row that does not fit its file is named.

#include "engine/review/ReviewRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "engine/EInOutError.h"
#include "engine/base/ContentHash.h"
#include "engine/clean/Unlinker.h"
#include "engine/review/SuggestionFile.h"
#include "tests/support/FolderContents.h"
#include "tests/support/RandomJob.h"
#include "tests/support/RandomPage.h"
#include "tests/support/RecordingReporter.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::FolderBytes;
using support::RandomCleanOptions;
using support::ReadFile;
using support::RecordingReporter;
using support::TempFolder;
using support::TreeBytes;
using support::WriteFile;

// A generated page a run takes as text (no NUL byte).
std::string TextPage(std::mt19937& random) {
  std::string page = support::RandomPage(random);
  // Each NUL becomes one space instead of being erased, so the page keeps its length.
  std::replace(page.begin(), page.end(), '\0', ' ');
  return page;
}

// Fixture for the tests of reviewed runs. It owns a temporary folder with the sources in src and
// the outputs in run and apply, and a job that tests edit directly. The helpers work on copies of
// that job and set the destination there, so one test can suggest, run and apply in turn from the
// same settings. RunInto and ApplyInto empty their folder first.
class ReviewRunTest : public ::testing::Test {
 protected:
  ReviewRunTest() {
    for (const char* folder : {"src", "run", "apply"}) std::filesystem::create_directory(temp_ / folder);
    job_.sourceFolder = temp_ / "src";
    job_.options.mode = LinkingMode::kClean;
    // Seed and batch are fixed because a run and the suggestions compared with it are made
    // separately: both have to choose the same URLs and write the same mark. The batch is also the
    // value that the expected links below carry in their data-quillmere attribute.
    job_.seed = 7;
    job_.batch = "review";
  }

  // Writes a page below src and lists it in the job the first time its name is seen, so calling
  // this again with a name replaces the bytes without converting the page twice. The order of
  // first calls is the order of the job's files. A name with a folder in it needs that folder to
  // exist already.
  void Page(const std::string& name, const std::string& bytes) {
    WriteFile(temp_ / ("src/" + name), bytes);
    if (std::find(job_.fileNames.begin(), job_.fileNames.end(), name) == job_.fileNames.end()) {
      job_.fileNames.push_back(name);
    }
  }

  LinkSuggestions Suggest(const ConversionJob& job) {
    RecordingReporter reporter;
    RunSummary summary;
    ConversionJob suggesting = job;
    suggesting.destinationFolder = temp_ / "run";
    LinkSuggestions suggestions = SuggestLinks(suggesting, reporter, {}, summary);
    // This has to be EXPECT: the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_EQ(summary.end, RunSummary::End::kFinished);
    return suggestions;
  }
  LinkSuggestions Suggest() { return Suggest(job_); }

  // Converts the job directly, with no suggestions involved, and returns the files written, by
  // name. This is the reference that applied suggestions are compared with.
  std::map<std::string, std::string> RunInto(const std::string& folder) {
    // Without a fresh folder, pages left by an earlier round would turn up in the returned map and
    // spoil the comparison.
    std::filesystem::remove_all(temp_ / folder);
    std::filesystem::create_directory(temp_ / folder);
    ConversionJob job = job_;
    job.destinationFolder = temp_ / folder;
    RecordingReporter reporter;
    ConversionRun(job, reporter);
    return FolderBytes(temp_ / folder);
  }

  // Applies the suggestions to the current sources and returns the summary, whose refused list
  // names the files that were not written. An EInOutError from ApplySuggestions passes through to
  // the caller, which the test of rows that do not fit depends on.
  RunSummary ApplyInto(const LinkSuggestions& suggestions, const std::string& folder) {
    std::filesystem::remove_all(temp_ / folder);
    std::filesystem::create_directory(temp_ / folder);
    ConversionJob job = job_;
    job.destinationFolder = temp_ / folder;
    job.batch.clear();  // the suggestions bring theirs
    RecordingReporter reporter;
    RunSummary summary;
    ApplySuggestions(suggestions, job, reporter, {}, summary);
    return summary;
  }

  TempFolder temp_;
  ConversionJob job_;
};

// The suggestions as a person's session keeps them between steps: written and read back.
LinkSuggestions ThroughFile(const LinkSuggestions& suggestions, SuggestionFormat format) {
  return ParseSuggestions(FormatSuggestions(suggestions, format), format);
}

TEST_F(ReviewRunTest, ApplyingUneditedSuggestionsWritesTheRunsBytes) {
  std::mt19937 random(20261216);
  for (int round = 0; round < 60; ++round) {
    // Names start again at p0 in each round. After a round of four pages, a round of one would
    // leave p1 to p3 behind in src, and the job would go on listing them, so both the files and
    // the list are cleared.
    for (const std::string& name : job_.fileNames) std::filesystem::remove(temp_ / ("src/" + name));
    job_.fileNames.clear();
    const int pages = std::uniform_int_distribution<int>(1, 4)(random);
    for (int p = 0; p < pages; ++p) Page("p" + std::to_string(p) + ".htm", TextPage(random));
    job_.keywords = support::RandomKeywords(random, 10);
    // The second URL has an ampersand, which has to survive both file formats and be escaped in
    // the attribute. The third is the name of a generated page whenever the round has two or more,
    // so a page may be offered a link to itself.
    job_.urls = {"/garden.html", "https://x.org/a?b=1&c=2", "p1.htm", "u"};
    job_.options = RandomCleanOptions(random);
    job_.seed = static_cast<std::uint32_t>(random());
    SCOPED_TRACE(testing::Message() << "round " << round);

    // The bytes are read into memory here, so it does not matter that Suggest names the same
    // folder as its destination.
    const auto run = RunInto("run");
    const LinkSuggestions suggestions = Suggest();
    EXPECT_EQ(suggestions.batch, "review");
    // Files are listed whether or not they have rows, since applying has to write pages without
    // any keyword as well.
    EXPECT_EQ(suggestions.files.size(), job_.fileNames.size());
    ASSERT_TRUE(ApplyInto(suggestions, "apply").refused.empty());
    ASSERT_EQ(FolderBytes(temp_ / "apply"), run);
    // The same after the suggestions went through either kind of file.
    for (const SuggestionFormat format : {SuggestionFormat::kCsv, SuggestionFormat::kJson}) {
      // The summary is not looked at here: a refused file would be missing from the folder and
      // fail the comparison that follows.
      ApplyInto(ThroughFile(suggestions, format), "apply");
      ASSERT_EQ(FolderBytes(temp_ / "apply"), run) << (format == SuggestionFormat::kCsv ? "CSV" : "JSON");
    }
    // The rows marked link are the run's links, each where the run put it.
    std::size_t links = 0;
    // The flag adds 0 or 1, so this counts the rows marked as links.
    for (const Suggestion& row : suggestions.rows) links += row.link;
    std::size_t marked = 0;
    for (const auto& [name, bytes] : run) {
      for (std::size_t at = bytes.find("<a href"); at != std::string::npos; at = bytes.find("<a href", at + 1)) {
        // Counts an anchor when the mark comes before the end of its opening tag. With no mark
        // left in the page, find gives npos, the largest value, which is not below the position of
        // the bracket, so nothing is added.
        marked += bytes.find("data-quillmere", at) < bytes.find('>', at);
      }
    }
    EXPECT_LE(links, marked);  // a page may hold marked links of its own
  }
}

// The benchmark's pages, when they have been made, and the example site.
std::vector<std::string> RealFolders() {
  // The macro has to be a string literal: the compiler joins it with the path next to it.
  std::vector<std::string> folders = {QUILLMERE_SOURCE_DIR "/examples/site"};
  if (std::filesystem::is_directory("/tmp/quillmere-bench/site")) folders.push_back("/tmp/quillmere-bench/site");
  return folders;
}

TEST_F(ReviewRunTest, ApplyingUneditedSuggestionsWritesTheRunsBytesOnRealPages) {
  std::mt19937 random(5);
  for (const std::string& folder : RealFolders()) {
    // Pages are read where they are; the output still goes to the fixture's temporary folder.
    job_.sourceFolder = folder;
    job_.fileNames.clear();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename();
      if (entry.is_regular_file() && (name.ends_with(".htm") || name.ends_with(".html"))) job_.fileNames.push_back(name);
      // The check follows the push, so the list stops at exactly 60 names in a larger folder.
      if (job_.fileNames.size() == 60) break;
    }
    // A directory iterator gives entries in no specified order, so the names are sorted to make
    // the order of the run repeatable.
    std::sort(job_.fileNames.begin(), job_.fileNames.end());
    // Words such as class, href and div are there because they also occur inside tags, where a
    // link would break the page.
    job_.keywords = {"the", "garden", "and", "class", "href", "div", "of", "a", "in", "to", "is", "seeds", "Python", "compost"};
    job_.urls = {"https://x.org/one", "/two.html", "three.html"};
    for (int settings = 0; settings < 2; ++settings) {
      job_.options = RandomCleanOptions(random);
      SCOPED_TRACE(folder + ", settings " + std::to_string(settings));
      const auto run = RunInto("run");
      ApplyInto(ThroughFile(Suggest(), SuggestionFormat::kCsv), "apply");
      ASSERT_EQ(FolderBytes(temp_ / "apply"), run);
    }
  }
}

// The page with exactly the links of `rows` (plain markup: no target, status or line
// breaks), put together here without the linker.
std::string WithLinks(const std::string& page, std::vector<Suggestion> rows, const std::string& batch) {
  // The rows come by value, so sorting them leaves the caller's order alone. They must not
  // overlap: the unsigned difference between a row's start and the bytes already copied would wrap
  // round and copy far too much.
  std::sort(rows.begin(), rows.end(), [](const Suggestion& a, const Suggestion& b) { return a.start < b.start; });
  std::string out;
  std::size_t copied = 0;
  for (const Suggestion& row : rows) {
    std::string url;
    // Escapes the ampersand and nothing else, which is enough for the URLs these tests use:
    // c?d=1&e=2 gets a character reference in place of its ampersand. A test URL with a quote
    // would need more here.
    for (const char c : row.url) url += c == '&' ? std::string("&amp;") : std::string(1, c);
    // Copies the text since the last link, then the link itself. For a row covering bytes 3 to 9,
    // the first pass copies bytes 0 to 2, wraps the found word and sets copied to 9, where the
    // next pass or the final substr goes on.
    out += page.substr(copied, row.start - copied) + "<a href=\"" + url + "\" data-quillmere=\"" + batch + "\">" +
           row.found + "</a>";
    copied = row.end;
  }
  return out + page.substr(copied);
}

TEST_F(ReviewRunTest, EditedSuggestionsWriteExactlyTheLinksKept) {
  std::mt19937 random(77);
  // True once in `in` calls on average: coin(5) drops about a fifth of the rows, coin(3) changes
  // about a third. It draws from the test's own generator, so the fixed seed repeats the same
  // edits.
  auto coin = [&](int in) { return std::uniform_int_distribution<int>(0, in - 1)(random) == 0; };
  const std::vector<std::string> otherUrls = {"https://edited.example/a", "/b.html", "c?d=1&e=2"};
  for (int round = 0; round < 150; ++round) {
    for (const std::string& name : job_.fileNames) std::filesystem::remove(temp_ / ("src/" + name));
    job_.fileNames.clear();
    for (int p = 0; p < 2; ++p) Page("p" + std::to_string(p) + ".htm", TextPage(random));
    job_.keywords = support::RandomKeywords(random, 10);
    job_.urls = {"/garden.html", "u"};
    job_.options = RandomCleanOptions(random);
    // Links only: what else a run writes is the business of the round trip above.
    job_.options.convertToHtml = false;
    job_.options.insertLineBreaks = false;
    job_.options.openInNewWindow = false;
    job_.options.hideStatusLink = false;
    job_.options.noFollow = false;
    SCOPED_TRACE(testing::Message() << "round " << round);
    LinkSuggestions suggestions = Suggest();

    // Rows dropped, URLs changed and decisions flipped, the other way only where a link
    // can go: not inside a link of the page, and not over another link kept.
    std::vector<Suggestion> kept;
    // The row is a copy, so the edits below do not touch the suggestions while they are being
    // read.
    for (Suggestion row : suggestions.rows) {
      if (coin(5)) continue;
      if (coin(3)) row.url = otherUrls[random() % otherUrls.size()];
      if (coin(3)) row.link = !row.link;
      // This comes after the URL may have been replaced, so a row that was suggested without a URL
      // can become a link if it was just given one. The reason stays as suggested; a row inside a
      // link of the page is turned off whatever its URL.
      if (row.link && (row.reason == SuggestionReason::kExistingLink || row.url.empty())) row.link = false;
      kept.push_back(row);
    }
    // The overlap pass below needs the rows of a file in order of their start.
    std::sort(kept.begin(), kept.end(), [](const Suggestion& a, const Suggestion& b) {
      return a.file != b.file ? a.file < b.file : a.start < b.start;
    });
    // Holds, for each file, where the last link kept ends; a file not seen yet starts at 0, so its
    // first link stays. With a link over bytes 0 to 13, a row starting at 4 is turned off, while
    // one starting at 13 is kept.
    std::map<std::string, std::size_t> linkedTo;
    for (Suggestion& row : kept) {
      if (!row.link) continue;
      if (row.start < linkedTo[row.file]) {
        row.link = false;
      } else {
        linkedTo[row.file] = row.end;
      }
    }
    // A spreadsheet may give rows back in any order.
    std::shuffle(kept.begin(), kept.end(), random);
    suggestions.rows = kept;
    const RunSummary summary = ApplyInto(ThroughFile(suggestions, SuggestionFormat::kCsv), "apply");
    ASSERT_TRUE(summary.refused.empty());

    for (const std::string& name : job_.fileNames) {
      const std::string page = ReadFile(temp_ / ("src/" + name));
      const std::string out = ReadFile(temp_ / ("apply/" + name));
      std::vector<Suggestion> links;
      // The expected links come from the rows as edited here, not as read back from the CSV, so a
      // value damaged by the file format shows up as a difference in the page.
      for (const Suggestion& row : kept) {
        if (row.file == name && row.link) links.push_back(row);
      }
      std::string unlinked;
      // Giving the batch limits the removal to the links this run added.
      UnlinkMarked(out, unlinked, nullptr, "review");
      // Marks the page had before stay; the run's own come out again.
      ASSERT_EQ(unlinked, page) << name;
      ASSERT_EQ(out, WithLinks(page, links, "review")) << name;
    }
  }
}

TEST_F(ReviewRunTest, AChangedSourceIsRefusedByNameAndTheOthersAreWritten) {
  Page("a.htm", "<p>garden seeds</p>");
  Page("b.htm", "<p>more garden</p>");
  Page("c.htm", "<p>no keyword</p>");
  job_.keywords = {"garden"};
  job_.urls = {"/g"};
  const LinkSuggestions suggestions = Suggest();
  WriteFile(temp_ / "src/a.htm", "<p>Garden: seeds</p>");  // edited since
  std::filesystem::remove(temp_ / "src/b.htm");            // and gone
  // The job no longer names b.htm, yet it is expected among the refused below: what should be
  // there is taken from the suggestions, not from the job's list.
  job_.fileNames = {"a.htm", "c.htm"};
  const RunSummary summary = ApplyInto(suggestions, "apply");
  // This must stop the test on failure, because the lines below index both entries.
  ASSERT_EQ(summary.refused.size(), 2u);
  EXPECT_EQ(summary.refused[0].name, "a.htm");
  EXPECT_EQ(summary.refused[0].reason, "changed since the suggestions were made");
  EXPECT_EQ(summary.refused[1].name, "b.htm");
  EXPECT_EQ(summary.end, RunSummary::End::kFinished);
  // A page without a single row is still written, unchanged, and the two refused pages leave no
  // file behind. A refusal does not end the run either, as the check above shows.
  EXPECT_EQ(FolderBytes(temp_ / "apply"), (std::map<std::string, std::string>{{"c.htm", "<p>no keyword</p>"}}));
}

// A suggestion file of the earlier version keeps each file's SHA-256: the pages are
// checked against that.
TEST_F(ReviewRunTest, FilesOfTheEarlierVersionAreCheckedAgainstTheirSha256) {
  Page("a.htm", "<p>garden seeds</p>");
  Page("b.htm", "<p>more garden</p>");
  job_.keywords = {"garden"};
  job_.urls = {"/g"};
  LinkSuggestions suggestions = Suggest();
  // Fresh suggestions carry XXH128 hashes. Each is replaced by the SHA-256 of the same bytes,
  // which gives a set of suggestions as the earlier version kept them.
  for (SuggestedFile& file : suggestions.files) {
    EXPECT_TRUE(IsContentHash(file.hash, ContentHashKind::kXxh128)) << file.hash;
    file.hash = ContentHash(ReadFile(temp_ / ("src/" + file.name)), ContentHashKind::kSha256);
  }
  // The edit must come after the loop, which hashes the file as it is on disk; done earlier, the
  // new bytes would match. It changes one letter's case and so keeps the size, which leaves the
  // hash to tell the difference.
  WriteFile(temp_ / "src/b.htm", "<p>more Garden</p>");  // edited since
  const RunSummary summary = ApplyInto(suggestions, "apply");
  ASSERT_EQ(summary.refused.size(), 1u);
  EXPECT_EQ(summary.refused[0].name, "b.htm");
  EXPECT_NE(ReadFile(temp_ / "apply/a.htm").find("href=\"/g\""), std::string::npos);
}

TEST_F(ReviewRunTest, ARowThatDoesNotFitItsFileIsNamed) {
  Page("a.htm", "<p>garden <a href=x>seeds</a> caf&eacute; soup</p>\n<h1>garden</h1> é garden");
  job_.keywords = {"garden", "seeds", "soup"};
  job_.urls = {"/u"};
  // Zero does not mean no links: rows with the reason kNone are looked up below and are linked
  // under this setting.
  job_.options.maxPerKeyword = 0;
  const LinkSuggestions made = Suggest();
  // Gives an index and not a reference, because every case edits its own copy of the suggestions
  // and the index fits them all. Both returns must have the same type for the lambda's return type
  // to be deduced, hence the typed zero.
  auto rowOf = [&](std::string_view found, SuggestionReason reason) {
    for (std::size_t i = 0; i < made.rows.size(); ++i) {
      if (made.rows[i].found == found && made.rows[i].reason == reason) return i;
    }
    ADD_FAILURE() << "no row for " << found;
    return std::size_t{0};
  };
  const std::size_t first = rowOf("garden", SuggestionReason::kNone);
  const std::size_t inLink = rowOf("seeds", SuggestionReason::kExistingLink);
  const std::size_t soup = rowOf("soup", SuggestionReason::kNone);
  // Each case breaks one rule and names a piece of the message that rule should give. Where a case
  // moves a row, the found text is often moved with it, so that the comparison of the bytes passes
  // and the intended check is the one that fails.
  const std::vector<std::pair<std::function<void(LinkSuggestions&)>, std::string>> cases = {
      {[&](LinkSuggestions& s) { s.rows[first].start += 1000, s.rows[first].end += 1000; }, "are not \"garden\""},
      {[&](LinkSuggestions& s) { s.rows[first].found = "gardens"; }, "are not \"gardens\""},
      {[&](LinkSuggestions& s) { s.rows[first].start = 0, s.rows[first].end = 3, s.rows[first].found = "<p>"; },
       "not within one stretch of text"},
      {[&](LinkSuggestions& s) { s.rows[inLink].link = true; }, "inside a link of the page"},
      {[&](LinkSuggestions& s) {
         // The two bytes before soup are the semicolon that ends the character reference of the
         // accented letter, and a space. Starting there would cut the reference in two.
         s.rows[soup].start = s.rows[soup].start - 2, s.rows[soup].found = "; soup";
       }, "cuts a character or a character reference"},
      {[&](LinkSuggestions& s) {
         // The copy starts one byte later and keeps the same end: if garden covers bytes 3 to 9,
         // arden covers 4 to 9. The found text is right for its place, so the overlap is what is
         // wrong. The new id begins with q because the message is checked for that below.
         Suggestion twice = s.rows[first];
         twice.start += 1;
         twice.found = "arden";
         twice.id = "q-overlap";
         s.rows.push_back(twice);
       }, "overlaps another link"},
      {[&](LinkSuggestions& s) { s.rows[first].url.clear(); }, "has no URL"},
  };
  for (const auto& [change, expected] : cases) {
    LinkSuggestions broken = made;
    change(broken);
    SCOPED_TRACE(expected);
    try {
      ApplyInto(broken, "apply");
      ADD_FAILURE() << "applied";
    } catch (const EInOutError& error) {
      const std::string message = error.what();
      // The message has to say what is wrong, which suggestion it concerns, and the file and line
      // where it stands.
      EXPECT_NE(message.find(expected), std::string::npos) << message;
      EXPECT_NE(message.find("the suggestion q"), std::string::npos) << message;
      EXPECT_NE(message.find("a.htm, line "), std::string::npos) << message;
    }
    // ApplyInto emptied the folder just before, so a file found here could not be left from an
    // earlier case.
    EXPECT_FALSE(std::filesystem::exists(temp_ / "apply/a.htm")) << "a file was written";
  }
  // A skipped element's text may take a link when a person asks for one.
  LinkSuggestions heading = made;
  // Unlike a row inside a link of the page, a row in a skipped element is accepted once its link
  // flag is set, and it already carries its URL.
  heading.rows[rowOf("garden", SuggestionReason::kSkippedElement)].link = true;
  EXPECT_NO_THROW(ApplyInto(heading, "apply"));
  EXPECT_NE(ReadFile(temp_ / "apply/a.htm").find("<h1><a href=\"/u\" data-quillmere=\"review\">garden</a></h1>"),
            std::string::npos);
}

// Each reason a run gives, from a page and settings that call for it.
TEST_F(ReviewRunTest, EveryOccurrenceConsideredHasItsDecisionAndReason) {
  struct Case {
    std::string page;
    std::vector<std::string> keywords;
    std::vector<std::string> urls;
    std::function<void(ConversionOptions&)> settings;
    std::vector<std::pair<std::string, SuggestionReason>> rows;  // found, reason, in page order
  };
  const auto none = [](ConversionOptions&) {};
  // Some cases rest on the default options: the first reaches its keyword limit at the second
  // garden without setting one. With pairUrls, the second keyword has no URL at its own position
  // and gets kNoUrl, although the list is not empty.
  const std::vector<Case> cases = {
      {"garden garden", {"garden"}, {"/g"}, none, {{"garden", SuggestionReason::kNone}, {"garden", SuggestionReason::kKeywordLimit}}},
      {"garden seeds", {"garden", "seeds"}, {"/g"}, [](ConversionOptions& o) { o.maxPerUrl = 1; },
       {{"garden", SuggestionReason::kNone}, {"seeds", SuggestionReason::kUrlLimit}}},
      {"garden seeds", {"garden", "seeds"}, {"/g"}, [](ConversionOptions& o) { o.maxPerFile = 1; },
       {{"garden", SuggestionReason::kNone}, {"seeds", SuggestionReason::kFileLimit}}},
      {"<a href=x>garden</a> garden", {"garden"}, {"/g"}, [](ConversionOptions& o) { o.maxPerKeyword = 0; },
       {{"garden", SuggestionReason::kExistingLink}, {"garden", SuggestionReason::kNone}}},
      {"garden", {"garden"}, {"page.htm"}, none, {{"garden", SuggestionReason::kSelfLink}}},
      {"<h2>garden</h2><nav>garden</nav>", {"garden"}, {"/g"}, none,
       {{"garden", SuggestionReason::kSkippedElement}, {"garden", SuggestionReason::kSkippedElement}}},
      {"garden<body>seeds</body>compost", {"garden", "seeds", "compost"}, {"/g"},
       [](ConversionOptions& o) { o.onlyWithinBody = true; },
       {{"garden", SuggestionReason::kOutsideBody}, {"seeds", SuggestionReason::kNone}, {"compost", SuggestionReason::kOutsideBody}}},
      {"gardens", {"garden"}, {"/g"}, none, {{"garden", SuggestionReason::kNotWholeWord}}},
      {"New York City", {"New York City", "York"}, {"/g"}, none,
       {{"New York City", SuggestionReason::kNone}, {"York", SuggestionReason::kOverlap}}},
      {"garden seeds", {"garden", "seeds"}, {}, none, {{"garden", SuggestionReason::kNoUrl}, {"seeds", SuggestionReason::kNoUrl}}},
      {"garden seeds", {"garden", "seeds"}, {"/g"}, [](ConversionOptions& o) { o.pairUrls = true; },
       {{"garden", SuggestionReason::kNone}, {"seeds", SuggestionReason::kNoUrl}}},
      // Not what a reader sees: no row at all.
      {"<title>garden</title><!-- garden --><p class=garden>x</p><script>garden</script>", {"garden"}, {"/g"}, none, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    ConversionJob job = job_;
    // The name matters to the self-link case, whose URL is page.htm.
    job.fileNames = {"page.htm"};
    WriteFile(temp_ / "src/page.htm", c.page);
    job.keywords = c.keywords;
    job.urls = c.urls;
    // Most of these pages have no body element, so the restriction is off unless a case turns it
    // on; the case's own settings therefore have to come after this line.
    job.options.onlyWithinBody = false;
    c.settings(job.options);
    const LinkSuggestions suggestions = Suggest(job);
    std::vector<std::pair<std::string, SuggestionReason>> rows;
    for (const Suggestion& row : suggestions.rows) {
      rows.emplace_back(row.found, row.reason);
      EXPECT_EQ(row.link, row.reason == SuggestionReason::kNone);
      // Start and end are byte offsets into the source, with the end excluded: York in New York
      // City runs from 4 to 8.
      EXPECT_EQ(std::string_view(c.page).substr(row.start, row.end - row.start), row.found);
    }
    // The comparison covers the order too, so rows must come in page order, with the longer match
    // ahead of one that begins inside it.
    EXPECT_EQ(rows, c.rows);
  }
}

// A small site whose pages link to each other by their names, with a cap of one link to
// a page: the rows of the names, what each stands for and where it would lead.
class ReviewPagesTest : public ReviewRunTest {
 protected:
  // The base constructor has already made src, so the subfolder can be added before the page in it
  // is written. No keywords are set: the rows of these tests come from the names of the pages
  // alone.
  ReviewPagesTest() {
    std::filesystem::create_directory(temp_ / "src/beds");
    auto page = [&](const std::string& name, const std::string& title, const std::string& body) {
      Page(name, "<html><head><title>" + title + "</title></head><body>\n" + body + "\n</body></html>\n");
    };
    page("beds/index.htm", "Raised Beds", "<p>Compost Basics.</p>");
    page("compost.htm", "Compost Basics", "<p>Raised Beds and Compost Basics. Tomatoes.</p>");
    page("index.htm", "Home", "<p>Seed Saving, Compost Basics and Raised Beds.</p>");
    // The heading counts as a name of this page as well, and it equals the title of tomatoes.htm.
    // That is what makes Tomatoes ambiguous on a third page.
    page("peppers.htm", "Peppers", "<h1>Tomatoes</h1>");
    // The body mentions no page, so the expected rows have none for this file.
    page("seeds.htm", "Seed Saving", "<p>Nothing yet.</p>");
    page("tomatoes.htm", "Tomatoes", "<p>Tomatoes.</p>");
    job_.options.recursive = true;
    job_.options.linkPages = true;
    job_.options.maxLinksToPage = 1;
  }
};

TEST_F(ReviewPagesTest, PageNameRowsNameThePageAndItsAddress) {
  const LinkSuggestions suggestions = Suggest();
  EXPECT_TRUE(suggestions.options.linkPages);
  using Row = std::tuple<std::string, std::string, std::string, std::string, SuggestionReason>;
  std::vector<Row> rows;
  for (const Suggestion& row : suggestions.rows) {
    rows.emplace_back(row.file, row.keyword, row.found, row.url, row.reason);
    EXPECT_EQ(row.link, row.reason == SuggestionReason::kNone);
  }
  const std::vector<Row> expected = {
      // Linked, by the address from the linking page's folder.
      {"beds/index.htm", "Compost Basics", "Compost Basics", "../compost.htm", SuggestionReason::kNone},
      {"compost.htm", "Raised Beds", "Raised Beds", "beds/index.htm", SuggestionReason::kNone},
      // The page's own name offers no address.
      {"compost.htm", "Compost Basics", "Compost Basics", "", SuggestionReason::kSelfLink},
      // Two pages go by it.
      {"compost.htm", "Tomatoes", "Tomatoes", "", SuggestionReason::kAmbiguous},
      {"index.htm", "Seed Saving", "Seed Saving", "seeds.htm", SuggestionReason::kNone},
      // The pages before it in run order used the one link each of these pages may get.
      {"index.htm", "Compost Basics", "Compost Basics", "compost.htm", SuggestionReason::kPageLimit},
      {"index.htm", "Raised Beds", "Raised Beds", "beds/index.htm", SuggestionReason::kPageLimit},
      // Where no link goes comes first.
      {"peppers.htm", "Tomatoes", "Tomatoes", "", SuggestionReason::kSkippedElement},
      {"tomatoes.htm", "Tomatoes", "Tomatoes", "", SuggestionReason::kSelfLink},
  };
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(SuggestionReasonName(SuggestionReason::kPageLimit), "page limit");
  // Reading a reason ignores case, so a name whose capitals were changed in a spreadsheet is still
  // understood.
  EXPECT_EQ(ParseSuggestionReason("Page Limit"), SuggestionReason::kPageLimit);
}

TEST_F(ReviewPagesTest, ALinkBetweenPagesIsARowLikeAnyOther) {
  // Suggest names this same folder as its destination, so the comparison below relies on it
  // leaving the run's files as they are.
  RunInto("run");
  LinkSuggestions suggestions = Suggest();
  // Returns a reference into the suggestions so that the edits below change them in place; without
  // the explicit return type the lambda would return a copy. Adding or removing rows would leave
  // such a reference dangling.
  auto rowOf = [&](const std::string& file, const std::string& found) -> Suggestion& {
    for (Suggestion& row : suggestions.rows) {
      if (row.file == file && row.found == found) return row;
    }
    ADD_FAILURE() << "no row for " << found << " in " << file;
    return suggestions.rows.front();
  };
  ASSERT_TRUE(ApplyInto(suggestions, "apply").refused.empty());
  // Whole trees are compared because one page lies in a subfolder.
  ASSERT_EQ(TreeBytes(temp_ / "apply"), TreeBytes(temp_ / "run"));
  // Unticked, a link between pages is left out, and nothing is decided anew: the page
  // after it in run order gets no link to that page for the room it leaves under the cap.
  rowOf("compost.htm", "Raised Beds").link = false;
  // Edited, it leads where its row says, or links what the run left.
  rowOf("index.htm", "Seed Saving").url = "beds/";
  // This row was suggested without an address, so setting the flag alone would be refused as a
  // link that has no URL.
  rowOf("tomatoes.htm", "Tomatoes").link = true;
  rowOf("tomatoes.htm", "Tomatoes").url = "peppers.htm";
  const LinkSuggestions edited = ParseSuggestions(FormatSuggestions(suggestions, SuggestionFormat::kCsv),
                                                  SuggestionFormat::kCsv);
  ASSERT_TRUE(ApplyInto(edited, "apply").refused.empty());
  for (const std::string& name : job_.fileNames) {
    std::vector<Suggestion> links;
    // The expected links are those of the rows read back. The two rows of index.htm held back by
    // the page limit stay unlinked, although one of them would now have room.
    for (const Suggestion& row : edited.rows) {
      if (row.file == name && row.link) links.push_back(row);
    }
    EXPECT_EQ(ReadFile(temp_ / ("apply/" + name)), WithLinks(ReadFile(temp_ / ("src/" + name)), links, "review"))
        << name;
  }
  EXPECT_NE(ReadFile(temp_ / "apply/index.htm").find("<a href=\"beds/\" data-quillmere=\"review\">Seed Saving</a>"),
            std::string::npos);
}

TEST_F(ReviewRunTest, IdsStayWhateverTheSeedAndTheOtherFiles) {
  std::mt19937 random(3);
  for (int p = 0; p < 4; ++p) Page("p" + std::to_string(p) + ".htm", TextPage(random));
  job_.keywords = support::RandomKeywords(random, 12);
  job_.keywords.push_back("garden");
  job_.urls = {"/a", "/b", "/c"};
  job_.options.maxPerKeyword = 0;
  // Maps each id to its place and fails on an id that occurs twice, since emplace then inserts
  // nothing. URL and decision are left out because another seed may choose differently.
  auto places = [](const LinkSuggestions& s) {
    std::map<std::string, std::tuple<std::string, std::uint64_t, std::uint64_t>> byId;
    for (const Suggestion& row : s.rows) {
      EXPECT_TRUE(byId.emplace(row.id, std::make_tuple(row.file, row.start, row.end)).second) << "id twice: " << row.id;
    }
    return byId;
  };
  const auto first = places(Suggest());
  job_.seed = 8;
  job_.batch = "another";
  EXPECT_EQ(places(Suggest()), first);
  // One file alone gets its rows' ids of the whole run.
  ConversionJob alone = job_;
  alone.fileNames = {"p2.htm"};
  // An id that the whole run did not give makes at() throw, which fails the test just as a
  // different place does.
  for (const auto& [id, place] : places(Suggest(alone))) EXPECT_EQ(first.at(id), place);
}

TEST_F(ReviewRunTest, SuggestionsAreMadeInCleanModeOnly) {
  job_.options.mode = LinkingMode::kClassic;
  RecordingReporter reporter;
  RunSummary summary;
  EXPECT_THROW(SuggestLinks(job_, reporter, {}, summary), EInOutError);
}

TEST_F(ReviewRunTest, APreviewIsWhatApplyingWritesForThePage) {
  Page("a.htm", "<p>garden seeds</p>\n");
  job_.keywords = {"garden", "seeds"};
  job_.urls = {"/u"};
  // Line breaks change the page beyond its links, so the preview has to follow the job's options
  // as well as the rows.
  job_.options.insertLineBreaks = true;
  LinkSuggestions suggestions = Suggest();
  // Row 1 is seeds, the second word of the page. It is edited so that the preview has to show the
  // rows as they now stand, not what the run first decided.
  suggestions.rows[1].link = true;
  suggestions.rows[1].url = "/v";
  ApplyInto(suggestions, "apply");
  EXPECT_EQ(ApplySuggestionsToPage(suggestions, job_, "a.htm", ReadFile(temp_ / "src/a.htm")),
            ReadFile(temp_ / "apply/a.htm"));
}

}  // namespace
}  // namespace quillmere
