// The run's reports (JSON, CSV, the window's details) and the progress put together
// from a reporter's calls.

#include "engine/RunReport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/RunProgress.h"

namespace quillmere {
namespace {

// Checks the report writers and the progress counter by feeding them hand-made data and comparing
// exact text or parsed JSON. SmallJob and SmallSummary form a matching pair: the summary holds
// file and keyword indexes or positions that refer to the job's lists, so a test that changes one
// list has to keep the other in step. The RunReportTest cases change the few fields they are about
// and hand the result to a writer; no conversion runs, and the paths need not exist. The progress
// cases play the reporter's part, calling RunStarted first and then the calls for single files.
ConversionJob SmallJob() {
  ConversionJob job;
  job.sourceFolder = "/src";
  job.destinationFolder = "/dst";
  job.fileNames = {"a.htm", "b.htm", "c.htm"};
  job.keywords = {"cat", "dog", "bird"};
  job.urls = {"http://one/", "http://two/"};
  return job;
}

// The totals are plain fields, set here to agree with the rows: 100 + 50 + 10 bytes read make 160,
// 180 + 50 + 30 written make 260, and 3 + 0 + 1 links make 4. The writers print what these fields
// say, so a test may set a total that the rows do not add up to.
RunSummary SmallSummary() {
  RunSummary summary;
  summary.end = RunSummary::End::kFinished;
  summary.seed = 7;
  summary.fileCount = 3;
  // Each row is the file's index in the job, its name, its output name, bytes read, bytes written
  // and links.
  summary.files = {{0, "a.htm", "a.html", 100, 180, 3}, {1, "b.htm", "b.html", 50, 50, 0},
                   {2, "c.htm", "c.html", 10, 30, 1}};
  // One entry for each job keyword, in the same order: links first, then the files they are in.
  // "cat" has 3 links in 2 files.
  summary.keywords = {{3, 2}, {0, 0}, {1, 1}};
  summary.links = 4;
  summary.bytesRead = 160;
  summary.bytesWritten = 260;
  summary.seconds = 0.5;
  return summary;
}

TEST(RunReportTest, JsonHoldsTotalsFilesAndKeywords) {
  ConversionJob job = SmallJob();
  job.keywords[2] = "bi\xFFrd";  // not UTF-8: written, not refused
  std::ostringstream out;
  WriteJsonReport(out, job, SmallSummary());
  const nlohmann::json report = nlohmann::json::parse(out.str());
  EXPECT_EQ(report["status"], "finished");
  EXPECT_FALSE(report.contains("error"));
  EXPECT_EQ(report["seed"], 7);
  EXPECT_EQ(report["totals"]["files"], 3);
  EXPECT_EQ(report["totals"]["links"], 4);
  EXPECT_EQ(report["totals"]["bytesWritten"], 260);
  ASSERT_EQ(report["files"].size(), 3u);
  EXPECT_EQ(report["files"][0]["output"], "a.html");
  EXPECT_EQ(report["files"][2]["links"], 1);
  ASSERT_EQ(report["keywords"].size(), 3u);
  EXPECT_EQ(report["keywords"][0], (nlohmann::json{{"keyword", "cat"}, {"links", 3}, {"files", 2}}));
  // The byte FF cannot occur in UTF-8, so it comes back as U+FFFD, whose three bytes are EF BF BD,
  // and the letters around it stay. In both literals the hex escape ends at "r" because that is
  // not a hex digit.
  EXPECT_EQ(report["keywords"][2]["keyword"], "bi\xEF\xBF\xBDrd");

  RunSummary failed = SmallSummary();
  // The "error" key appears only for a run that failed, and carries the failure text unchanged.
  failed.end = RunSummary::End::kFailed;
  failed.failure = "Disk full. (writing /dst/c.html)";
  std::ostringstream failedOut;
  WriteJsonReport(failedOut, job, failed);
  const nlohmann::json failedReport = nlohmann::json::parse(failedOut.str());
  EXPECT_EQ(failedReport["status"], "failed");
  EXPECT_EQ(failedReport["error"], "Disk full. (writing /dst/c.html)");
}

TEST(RunReportTest, CsvHasOneQuotedRowPerLink) {
  const ConversionJob job = SmallJob();
  std::ostringstream out;
  CsvLinkReport csv(out, job);
  const FileTally file{0, "a, \"b\".htm", "a.html", 1, 1, 2};
  const std::vector<LinkRecord> links = {{3, 0, 1, "a cat here"}, {4, 2, kNoUrl, "say \"bird\", twice"}};
  csv.AddFile(file, links);
  EXPECT_EQ(out.str(),
            "file,line,keyword,url,context\r\n"
            "\"a, \"\"b\"\".htm\",3,cat,http://two/,a cat here\r\n"
            "\"a, \"\"b\"\".htm\",4,bird,,\"say \"\"bird\"\", twice\"\r\n");
}

TEST(RunReportTest, FormsFoundWithVariantsAndPlurals) {
  ConversionJob job = SmallJob();
  // The bar separates forms written by the user. Those come first in the report, followed by the
  // generated plurals in the same order. "dog!" yields just "dog": the mark is dropped and no
  // plural is made.
  job.keywords = {"colour | color", "cat", "dog!"};
  job.options.mode = LinkingMode::kClean;
  job.options.variants = true;
  job.options.plurals = "en";
  std::ostringstream json;
  WriteJsonReport(json, job, SmallSummary());
  const nlohmann::json report = nlohmann::json::parse(json.str());
  auto form = [](const char* text, bool generated) { return nlohmann::json{{"form", text}, {"generated", generated}}; };
  EXPECT_EQ(report["keywords"][0]["forms"],
            nlohmann::json::array({form("colour", false), form("color", false), form("colours", true), form("colors", true)}));
  EXPECT_EQ(report["keywords"][1]["forms"], nlohmann::json::array({form("cat", false), form("cats", true)}));
  EXPECT_EQ(report["keywords"][2]["forms"], nlohmann::json::array({form("dog", false)}));

  const FileTally file{0, "a.htm", "a.html", 1, 1, 2};
  // The keyword cell shows the whole list entry, "colour | color", and the form cell shows which
  // of its forms was found. The second record leaves generated at its default, which is written as
  // "no".
  LinkRecord colors{1, 0, 0, "the colors"};
  colors.form = "colors";
  colors.generated = true;
  LinkRecord cat{2, 1, 1, "a cat"};
  cat.form = "cat";
  std::ostringstream csv;
  CsvLinkReport(csv, job).AddFile(file, std::vector<LinkRecord>{colors, cat});
  EXPECT_EQ(csv.str(),
            "file,line,keyword,url,context,form,generated\r\n"
            "a.htm,1,colour | color,http://one/,the colors,colors,yes\r\n"
            "a.htm,2,cat,http://two/,a cat,cat,no\r\n");

  // Classic mode searches the lines as they are, and its reports say nothing of forms.
  job.options.mode = LinkingMode::kClassic;
  std::ostringstream classicJson;
  WriteJsonReport(classicJson, job, SmallSummary());
  EXPECT_FALSE(nlohmann::json::parse(classicJson.str())["keywords"][0].contains("forms"));
  std::ostringstream classicCsv;
  // The header is written by the constructor, before any file is added, so the options that decide
  // the columns must be set on the job by then.
  CsvLinkReport classic(classicCsv, job);
  EXPECT_EQ(classicCsv.str(), "file,line,keyword,url,context\r\n");
}

TEST(RunReportTest, DetailsNameTheTopKeywordsAndTheFilesWithoutLinks) {
  ConversionJob job = SmallJob();
  RunSummary summary = SmallSummary();
  // Twelve keywords: the details show ten, most links first, ties in list order.
  job.keywords.clear();
  summary.keywords.clear();
  for (int i = 0; i < 12; ++i) {
    job.keywords.push_back("k" + std::to_string(i));
    // i % 4 gives k3, k7 and k11 three links each, and k0, k4 and k8 none. Keywords without links
    // are left out, so nine rows are expected. The cast is needed because braces refuse a
    // narrowing conversion from int.
    summary.keywords.push_back({static_cast<std::uint64_t>(i % 4), 1});
  }
  // "Links inserted: 4" comes from summary.links, not from the keywords, which now add up to 18.
  const std::string text = RunDetailsText(job, summary);
  EXPECT_EQ(text,
            "Files converted: 3 of 3\n"
            "Links inserted: 4\n"
            "Read: 160 bytes, written: 260 bytes\n"
            "Time: 0.50 s\n"
            "\n"
            "Keywords linked most often:\n"
            "  k3: 3 links in 1 file\n"
            "  k7: 3 links in 1 file\n"
            "  k11: 3 links in 1 file\n"
            "  k2: 2 links in 1 file\n"
            "  k6: 2 links in 1 file\n"
            "  k10: 2 links in 1 file\n"
            "  k1: 1 link in 1 file\n"
            "  k5: 1 link in 1 file\n"
            "  k9: 1 link in 1 file\n"
            "\n"
            "Files with no links (1):\n"
            "  b.htm\n");

  summary.end = RunSummary::End::kFailed;
  summary.fileCount = 5;
  // A failed run's details open with the files that were finished; the comparison stops where the
  // usual counts begin.
  const std::string failed = RunDetailsText(job, summary);
  EXPECT_EQ(failed.substr(0, failed.find("Files converted")),
            "Finished before the failure: 3 of 5 files:\n  a.htm\n  b.htm\n  c.htm\n\n");
}

TEST(RunReportTest, TheSiteMapOfPagesLinkedToEachOther) {
  // Three pages: a.htm named "Cats" (linked from b), b.htm whose "Dogs" c.htm also has
  // (so neither gets it), c.htm with a name too short.
  auto site = std::make_shared<SiteMap>();
  // The last value of a name is a page index. For an ambiguous name it tells which page the report
  // gives under "with": index 1 is b.htm.
  site->pages = {{"a.htm", "a.html", {{"Cats", PageName::Source::kTitle, PageName::Status::kUsed, 0}}},
                 {"b.htm", "b.html", {{"Dogs", PageName::Source::kTitle, PageName::Status::kAmbiguous, 1}}},
                 {"c.htm", "sub/c.html",
                  {{"Dogs", PageName::Source::kKeywords, PageName::Status::kAmbiguous, 1},
                   {"Ox", PageName::Source::kHeading, PageName::Status::kTooShort, kNoPage}}}};
  site->keywords = {{"Cats", 0, {0}}, {"Dogs", kNoPage, {1, 2}}};
  ConversionJob job = SmallJob();
  job.options.linkPages = true;
  job.site = site;
  RunSummary summary = SmallSummary();
  summary.site = site;
  // Each entry is the linking page, the page linked to, links inserted and links already there.
  // Both point to a.htm, so its linksIn is 1 + 1 = 2, and b.htm and c.htm are left as unlinked.
  summary.pageLinks = {{1, 0, 1, 0}, {2, 0, 0, 1}};

  std::ostringstream out;
  WriteJsonReport(out, job, summary);
  const nlohmann::json report = nlohmann::json::parse(out.str())["site"];
  EXPECT_EQ(report["pages"][0], (nlohmann::json{{"name", "a.htm"},
                                                 {"output", "a.html"},
                                                 {"names", {{{"name", "Cats"}, {"from", "title"}, {"status", "used"}}}},
                                                 {"linksIn", 2},
                                                 {"linksOut", 0}}));
  EXPECT_EQ(report["pages"][2]["names"],
            (nlohmann::json{{{"name", "Dogs"}, {"from", "keywords"}, {"status", "ambiguous"}, {"with", {"b.htm"}}},
                            {{"name", "Ox"}, {"from", "heading"}, {"status", "too short"}}}));
  EXPECT_EQ(report["links"][1], (nlohmann::json{{"from", "c.htm"}, {"to", "a.htm"}, {"inserted", 0}, {"existing", 1}}));
  EXPECT_EQ(report["unlinked"], (nlohmann::json{"b.htm", "c.htm"}));

  // A CSV row of a link to a page: the name, and the address written in the linking page.
  std::ostringstream csv;
  CsvLinkReport links(csv, job);
  links.UseSite(site);
  // Keyword indexes past the job's own list go on into the site's: with three job keywords, index
  // 3 is the site's first, "Cats". UseSite has to come before AddFile so that the name and page
  // can be looked up. The output lies in "sub", hence "../a.html".
  const LinkRecord toCats{2, static_cast<std::uint32_t>(job.keywords.size()), kNoUrl, "the Cats"};
  links.AddFile({2, "c.htm", "sub/c.html", 10, 30, 1}, std::span(&toCats, 1));
  EXPECT_EQ(csv.str(), "file,line,keyword,url,context\r\nc.htm,2,Cats,../a.html,the Cats\r\n");

  // The details count the pages linked to each other and name those left without a link.
  const std::string details = RunDetailsText(job, summary);
  EXPECT_NE(details.find("\nPages linked to each other: 2 of 3, by 1 link\n"
                         "Pages no other page links to (2):\n  b.htm\n  c.htm\n"),
            std::string::npos)
      << details;
}

TEST(RunReportTest, TotalsAndSizes) {
  RunSummary summary = SmallSummary();
  // Units are powers of 1000, not 1024: 12,345,678 bytes read as 12.3 MB, where 1024 would give
  // 11.8.
  summary.bytesWritten = 12'345'678;
  EXPECT_EQ(RunTotalsText(summary), "3 of 3 files, 4 links, 160 bytes read, 12.3 MB written, 0.50 s");
  summary.dryRun = true;
  summary.links = 1;
  EXPECT_EQ(RunTotalsText(summary), "3 of 3 files, 1 link, 160 bytes read, 12.3 MB would be written, 0.50 s");
  EXPECT_EQ(FormatBytes(1), "1 byte");
  EXPECT_EQ(FormatBytes(999), "999 bytes");
  EXPECT_EQ(FormatBytes(1500), "1.5 KB");
  EXPECT_EQ(FormatBytes(3'400'000'000), "3.4 GB");
}

TEST(RunReportTest, SkippedFilesAreCountedAndNamedEverywhere) {
  const ConversionJob job = SmallJob();
  RunSummary summary = SmallSummary();
  // The file count comes from the summary, since the job lists only three names. The skipped
  // entries carry their own names for the same reason: indexes 3 and 4 lie past the job's list.
  summary.fileCount = 5;
  summary.skipped = {{3, "logo.png", "PNG image"}, {4, "page.htm", "UTF-16 text"}};

  std::ostringstream out;
  WriteJsonReport(out, job, summary);
  const nlohmann::json report = nlohmann::json::parse(out.str());
  EXPECT_EQ(report["totals"]["files"], 3);
  EXPECT_EQ(report["totals"]["filesInJob"], 5);
  EXPECT_EQ(report["totals"]["skipped"], 2);
  EXPECT_EQ(report["skipped"], nlohmann::json::parse(R"([{"name": "logo.png", "reason": "PNG image"},
                                                          {"name": "page.htm", "reason": "UTF-16 text"}])"));

  EXPECT_EQ(RunTotalsText(summary),
            "3 of 5 files, 2 skipped (not text), 4 links, 160 bytes read, 260 bytes written, 0.50 s");
  const std::string details = RunDetailsText(job, summary);
  EXPECT_EQ(details.substr(0, details.find("Links")), "Files converted: 3 of 5\nFiles skipped (not text): 2\n");
  EXPECT_EQ(details.substr(details.find("\nFiles skipped, not converted")),
            "\nFiles skipped, not converted (2):\n  logo.png (PNG image)\n  page.htm (UTF-16 text)\n");

  // A run that skipped nothing says nothing about it, but the report keeps its keys.
  summary.skipped.clear();
  std::ostringstream plain;
  WriteJsonReport(plain, job, summary);
  EXPECT_EQ(nlohmann::json::parse(plain.str())["totals"]["skipped"], 0);
  EXPECT_EQ(RunDetailsText(job, summary).find("skipped"), std::string::npos);
}

TEST(RunReportTest, RefusedFilesAndTheBatchAreNamedEverywhere) {
  const ConversionJob job = SmallJob();
  RunSummary summary = SmallSummary();
  summary.fileCount = 4;
  summary.batch = "20261216T151000Z-s7";
  // Unlike "skipped", which stays in the JSON with a count of 0, "refused" and "batch" vanish when
  // empty.
  summary.refused = {{3, "d.htm", "changed since the suggestions were made"}};
  std::ostringstream out;
  WriteJsonReport(out, job, summary);
  const nlohmann::json report = nlohmann::json::parse(out.str());
  EXPECT_EQ(report["batch"], "20261216T151000Z-s7");
  EXPECT_EQ(report["refused"],
            nlohmann::json::parse(R"([{"name": "d.htm", "reason": "changed since the suggestions were made"}])"));
  EXPECT_EQ(RunTotalsText(summary), "3 of 4 files, 1 refused, 4 links, 160 bytes read, 260 bytes written, 0.50 s");
  const std::string details = RunDetailsText(job, summary);
  EXPECT_EQ(details.substr(details.find("\nFiles refused")),
            "\nFiles refused, not converted (1):\n  d.htm (changed since the suggestions were made)\n");
  // Without either, the report has neither key.
  summary.batch.clear();
  summary.refused.clear();
  std::ostringstream plain;
  WriteJsonReport(plain, job, summary);
  const nlohmann::json without = nlohmann::json::parse(plain.str());
  EXPECT_FALSE(without.contains("batch"));
  EXPECT_FALSE(without.contains("refused"));
}

TEST(RunProgressTest, BytesFilesAndTheFileInHand) {
  RunProgress progress;
  progress.RunStarted(4, 1000);
  EXPECT_EQ(progress.Fraction(), 0);
  EXPECT_FALSE(progress.FileInHand());
  // Side by side: files 1 and 0 in hand at once, out of order.
  progress.FileStarted(1, 300);
  progress.FileStarted(0, 100);
  progress.FileProgress(1, 200);
  // The result is optional, so index 0 is told apart from no file at all.
  EXPECT_EQ(progress.FileInHand(), 0u);
  EXPECT_EQ(progress.BytesDone(), 200u);
  progress.FileProgress(0, 150);  // grew since it was measured: counts its size
  // File 0 is capped at its size of 100, so the sum is 200 + 100, not 350. The cap keeps a growing
  // file from pushing the fraction too far.
  EXPECT_EQ(progress.BytesDone(), 300u);
  progress.FileFinished(0);
  EXPECT_EQ(progress.FileInHand(), 1u);
  progress.FileFinished(1);
  EXPECT_EQ(progress.FilesDone(), 2u);
  // Finishing counts a file's full size, even though file 1 last reported 200 of 300: 100 + 300 =
  // 400.
  EXPECT_EQ(progress.BytesDone(), 400u);
  EXPECT_DOUBLE_EQ(progress.Fraction(), 0.4);
  EXPECT_FALSE(progress.SecondsLeft(0.5));  // too early to tell
  // The rest is assumed to go at the same pace: 0.4 took 2 seconds, so the remaining 0.6 takes 2 ×
  // 0.6 / 0.4 = 3.
  EXPECT_DOUBLE_EQ(*progress.SecondsLeft(2.0), 3.0);

  // Only empty files: by files.
  progress.RunStarted(2, 0);
  progress.FileStarted(0, 0);
  progress.FileFinished(0);
  EXPECT_DOUBLE_EQ(progress.Fraction(), 0.5);
}

// Part seconds round up, so 0.2 shows as 0:01 and 59.5 carries into the minutes as 1:00. Hours
// appear only when needed: 3723 = 3600 + 2 × 60 + 3. Negative times show as zero.
TEST(RunProgressTest, Durations) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0, "0:00"}, {0.2, "0:01"}, {7, "0:07"}, {59.5, "1:00"}, {754, "12:34"}, {3723, "1:02:03"}, {-3, "0:00"}};
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace quillmere
