// Pages linked to each other by their names, through whole runs: the linker's rules on a
// small site, then properties on generated sites. Whatever the pages, names and
// settings, no page links to itself, every inserted link to a page names a file of the
// output tree, no page gets more links than the cap, a second run changes nothing,
// unlinking gives the sources back, the shards of a plan write the bytes of one run, and
// the run's suggestions, applied unedited, write them too.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

#include "engine/ConversionRun.h"
#include "engine/SiteMap.h"
#include "engine/base/SitePath.h"
#include "engine/plan/PlanFile.h"
#include "engine/plan/RunPlan.h"
#include "engine/review/ReviewRun.h"
#include "engine/review/SuggestionFile.h"
#include "engine/run/OutputName.h"
#include "tests/support/FolderContents.h"
#include "tests/support/RandomPage.h"
#include "tests/support/RecordingReporter.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::RecordingReporter;
using support::TempFolder;
using support::TreeBytes;
using support::WriteFile;
using Tree = std::map<std::string, std::string>;

// The addresses of the links a run inserted in `page`, in page order, with their text.
std::vector<std::pair<std::string, std::string>> InsertedLinks(const std::string& page) {
  std::vector<std::pair<std::string, std::string>> links;
  const std::string start = "<a href=\"";
  for (std::size_t at = page.find(start); at != std::string::npos; at = page.find(start, at + 1)) {
    const std::size_t tagEnd = page.find('>', at);
    // Inserted links carry the mark, stamped with the run's batch or not.
    const std::string_view tag = std::string_view(page).substr(at, tagEnd - at);
    if (!tag.ends_with(" data-quillmere") && tag.find(" data-quillmere=\"") == std::string_view::npos) continue;
    const std::size_t hrefEnd = page.find('"', at + start.size());
    const std::size_t textEnd = page.find("</a>", tagEnd);
    links.emplace_back(page.substr(at + start.size(), hrefEnd - at - start.size()),
                       page.substr(tagEnd + 1, textEnd - tagEnd - 1));
  }
  return links;
}

class LinkPagesTest : public ::testing::Test {
 protected:
  RunSummary Run(const ConversionJob& job) {
    fs::create_directories(job.destinationFolder);
    RecordingReporter recorder;
    return ConversionRun(job, recorder);
  }

  ConversionJob Job(const std::string& source, const std::string& destination) {
    ConversionJob job;
    job.sourceFolder = temp_ / source;
    job.destinationFolder = temp_ / destination;
    job.options.mode = LinkingMode::kClean;
    job.options.recursive = true;
    job.options.linkPages = true;
    job.options.openInNewWindow = false;
    job.options.hideStatusLink = false;
    job.seed = 1;
    // One batch for every run, so that runs compared byte for byte carry the same stamp
    // whatever second they start in.
    job.batch = "sites";
    return job;
  }

  TempFolder temp_;
};

TEST_F(LinkPagesTest, TheRulesOnASmallSite) {
  auto page = [](const std::string& title, const std::string& body, const std::string& head = "") {
    return "<html><head><title>" + title + " | Acme</title>" + head + "</head><body>\n" + body + "\n</body></html>\n";
  };
  fs::create_directories(temp_ / "site/beds");
  WriteFile(temp_ / "site/index.htm", page("Welcome", "Raised Beds, Compost Basics and Tomatoes."));
  WriteFile(temp_ / "site/beds/index.htm",
            page("Raised Beds", "Raised Beds by the compost heap. <a href=\"../compost.htm\">Compost Basics</a>. "
                                "Raised Beds Compost Basics once more. Tomatoes."));
  WriteFile(temp_ / "site/compost.htm",
            page("Compost Basics", "Compost Basics: for Raised Beds. Large Raised Beds Compost Basics."));
  WriteFile(temp_ / "site/tomatoes.htm", page("Tomatoes", "Raised Beds suit Tomatoes."));
  WriteFile(temp_ / "site/peppers.htm", page("Peppers", "<h1>Tomatoes</h1>Peppers near Raised Beds."));
  WriteFile(temp_ / "site/far.htm",
            page("Far Away", "Raised Beds, from elsewhere.", "<base href=\"https://elsewhere.example/\">"));
  // A name found inside another page's own name, "Raised Beds".
  WriteFile(temp_ / "site/small.htm", page("Beds", "Beds for a balcony."));
  ConversionJob job = Job("site", "out");
  job.fileNames = {"beds/index.htm", "compost.htm", "far.htm", "index.htm", "peppers.htm", "tomatoes.htm", "small.htm"};
  job.options.convertToHtml = true;
  job.options.onlyWithinBody = false;
  const RunSummary summary = Run(job);
  const Tree out = TreeBytes(job.destinationFolder);

  using Links = std::vector<std::pair<std::string, std::string>>;
  // Every name links once, to the renamed page, by its address from here; the page's own
  // name does not, nor does a name inside it.
  EXPECT_EQ(InsertedLinks(out.at("index.html")),
            (Links{{"beds/index.html", "Raised Beds"}, {"compost.html", "Compost Basics"}}));
  // An existing link to a page counts: Compost Basics is linked there already; "Beds"
  // inside the page's own name stays as it is.
  EXPECT_EQ(InsertedLinks(out.at("beds/index.html")), Links{});
  EXPECT_NE(out.at("beds/index.html").find("<a href=\"../compost.html\">Compost Basics</a>"), std::string::npos);
  // One link per name: the second "Raised Beds" is not linked, so its "Beds" is.
  EXPECT_EQ(InsertedLinks(out.at("compost.html")), (Links{{"beds/index.html", "Raised Beds"}, {"small.html", "Beds"}}));
  // "Tomatoes" is the title of one page and the heading of another: ambiguous.
  EXPECT_EQ(InsertedLinks(out.at("tomatoes.html")), (Links{{"beds/index.html", "Raised Beds"}}));
  EXPECT_EQ(InsertedLinks(out.at("peppers.html")), (Links{{"beds/index.html", "Raised Beds"}}));
  // A page whose addresses lead elsewhere gets no link to a page.
  EXPECT_EQ(InsertedLinks(out.at("far.html")), Links{});

  // The site map tells what became of each name and who links to whom.
  ASSERT_TRUE(summary.site);
  EXPECT_EQ(summary.site->pages[4].names[1].text, "Tomatoes");
  EXPECT_EQ(summary.site->pages[4].names[1].status, PageName::Status::kAmbiguous);
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<std::uint32_t, std::uint32_t>> between;
  for (const PageLinkTally& link : summary.pageLinks) between[{link.from, link.to}] = {link.inserted, link.existing};
  EXPECT_EQ(between.at({0, 1}), std::make_pair(0u, 1u));  // beds -> compost, already there
  EXPECT_EQ(between.at({3, 0}), std::make_pair(1u, 0u));  // index -> beds
  EXPECT_EQ(summary.links, 6u);

  // With the first of an ambiguous name's pages in run order winning (peppers.htm), and
  // two links to a page at most, counted in run order with the one already there: the
  // pages after index.htm get no link to beds/, compost.htm none but the one it has.
  job.options.firstClaimWins = true;
  job.options.maxLinksToPage = 2;
  job.destinationFolder = temp_ / "capped";
  Run(job);
  const Tree capped = TreeBytes(job.destinationFolder);
  EXPECT_EQ(InsertedLinks(capped.at("compost.html")),
            (Links{{"beds/index.html", "Raised Beds"}, {"small.html", "Beds"}}));
  EXPECT_EQ(InsertedLinks(capped.at("index.html")),
            (Links{{"beds/index.html", "Raised Beds"}, {"compost.html", "Compost Basics"}, {"peppers.html", "Tomatoes"}}));
  EXPECT_EQ(InsertedLinks(capped.at("peppers.html")), Links{});
  EXPECT_EQ(InsertedLinks(capped.at("tomatoes.html")), Links{});
}

// A generated site: pages in random folders, each named from a small pool of names
// (so that some are shared), mentioning other names among random markup.
struct GeneratedSite {
  std::vector<std::string> files;
};

GeneratedSite MakeSite(std::mt19937& random, const std::string& folder) {
  static const std::vector<std::string> names = {"Raised Beds", "Compost Basics", "Seed Saving", "Tomatoes",
                                                 "Garden Tools", "Soil Mix",    "Crop Rotation", "Pruning Guide",
                                                 "garden",      "Raised"};
  static const std::vector<std::string> folders = {"", "a", "a/b", "c d", "a/b/e"};
  auto pick = [&random](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  GeneratedSite site;
  const int pages = std::uniform_int_distribution<int>(1, 10)(random);
  for (int i = 0; i < pages; ++i) {
    const std::string& in = pick(folders);
    site.files.push_back((in.empty() ? "" : in + "/") + (random() % 4 == 0 ? "index" : "p" + std::to_string(i)) + ".htm");
  }
  std::sort(site.files.begin(), site.files.end());
  site.files.erase(std::unique(site.files.begin(), site.files.end()), site.files.end());
  for (const std::string& file : site.files) {
    std::string head = "<title>" + pick(names) + (random() % 2 ? " | Acme" : "") + "</title>";
    if (random() % 3 == 0) head += "<meta name=\"keywords\" content=\"" + pick(names) + ", " + pick(names) + "\">";
    if (random() % 6 == 0) head += "<meta name=\"quillmere-keywords\" content=\"" + pick(names) + "\">";
    std::string body = random() % 3 == 0 ? "<h1>" + pick(names) + "</h1>\n" : "";
    for (int piece = std::uniform_int_distribution<int>(0, 12)(random); piece > 0; --piece) {
      body += random() % 2 ? pick(names) + " " : support::RandomPage(random).substr(0, 80) + "\n";
    }
    std::replace(body.begin(), body.end(), '\0', ' ');
    const fs::path path = fs::path(folder) / file;
    fs::create_directories(path.parent_path());
    WriteFile(path, "<html><head>" + head + "</head><body>\n" + body + "\n</body></html>\n");
  }
  return site;
}

class LinkPagesProperties : public LinkPagesTest, public ::testing::WithParamInterface<int> {};

TEST_P(LinkPagesProperties, HoldOnGeneratedSites) {
  std::mt19937 random(static_cast<unsigned>(GetParam()));
  const GeneratedSite site = MakeSite(random, temp_ / "src");
  ConversionJob job = Job("src", "out");
  job.fileNames = site.files;
  job.options.convertToHtml = random() % 2;
  job.options.onlyWithinBody = random() % 2;
  job.options.ignoreCase = random() % 3 == 0;
  job.options.firstClaimWins = random() % 2;
  job.options.maxPerKeyword = random() % 3;
  job.options.maxLinksToPage = random() % 2 ? 0 : 1 + random() % 3;
  job.options.minNameLength = 4 + random() % 4;
  job.keywords = support::RandomKeywords(random, 4);
  if (random() % 3 == 0) job.keywords.push_back("Soil Mix");
  job.urls = {"https://a.example/", "https://b.example/x"};
  job.seed = static_cast<std::uint32_t>(random());
  Run(job);
  const Tree out = TreeBytes(job.destinationFolder);
  ASSERT_EQ(out.size(), site.files.size());

  // No page links to itself; every link to a page names a file of the output tree; no
  // page gets more links than the cap.
  std::map<std::string, std::size_t> linksTo;
  for (const auto& [name, bytes] : out) {
    for (const auto& [href, text] : InsertedLinks(bytes)) {
      if (href.starts_with("https://")) continue;
      const std::optional<std::string> target = SiteFileOf(href, name);
      ASSERT_TRUE(target) << name << ": " << href;
      EXPECT_NE(*target, name) << name << " links to itself by " << href;
      EXPECT_TRUE(out.contains(*target)) << name << ": " << href;
      ++linksTo[*target];
    }
  }
  if (job.options.maxLinksToPage > 0) {
    for (const auto& [target, links] : linksTo) EXPECT_LE(links, job.options.maxLinksToPage) << target;
  }

  // A second run over the output changes nothing.
  ConversionJob again = job;
  again.sourceFolder = job.destinationFolder;
  again.destinationFolder = temp_ / "again";
  again.fileNames.clear();
  for (const std::string& name : job.fileNames) again.fileNames.push_back(OutputName(name, job.options.convertToHtml));
  Run(again);
  EXPECT_EQ(TreeBytes(again.destinationFolder), out);

  // Unlinking gives back the sources (names kept, so that the addresses are too).
  ConversionJob kept = job;
  kept.options.convertToHtml = false;
  kept.destinationFolder = temp_ / "kept";
  Run(kept);
  ConversionJob unlink = kept;
  unlink.options.mode = LinkingMode::kUnlink;
  unlink.sourceFolder = kept.destinationFolder;
  unlink.destinationFolder = temp_ / "back";
  Run(unlink);
  EXPECT_EQ(TreeBytes(unlink.destinationFolder), TreeBytes(job.sourceFolder));

  // The shards of a plan, whose text carries the site map, write the bytes of one run.
  const RunPlan plan = ParseRunPlan(FormatRunPlan(MakeRunPlan(job)));
  ASSERT_TRUE(plan.site);
  for (unsigned k = 1; k <= 3; ++k) {
    ConversionJob shard = job;
    shard.destinationFolder = temp_ / "shards";
    ApplyShard(plan, k, 3, shard);
    Run(shard);
  }
  EXPECT_EQ(TreeBytes(temp_ / "shards"), out);
}

TEST_P(LinkPagesProperties, SuggestionsAppliedUneditedWriteTheRunsBytes) {
  std::mt19937 random(static_cast<unsigned>(GetParam()) + 1000);
  const GeneratedSite site = MakeSite(random, temp_ / "src");
  ConversionJob job = Job("src", "run");
  job.fileNames = site.files;
  job.options.convertToHtml = random() % 2;
  job.options.onlyWithinBody = random() % 2;
  job.options.insertLineBreaks = random() % 2;
  job.options.ignoreCase = random() % 3 == 0;
  job.options.firstClaimWins = random() % 2;
  job.options.maxPerKeyword = random() % 3;
  job.options.maxPerFile = random() % 3 == 0 ? 1 + random() % 3 : 0;
  job.options.maxLinksToPage = random() % 2 ? 0 : 1 + random() % 3;
  job.options.minNameLength = 4 + random() % 4;
  if (random() % 3 == 0) job.options.stopWords = std::vector<std::string>{"Raised", "Basics, and"};
  job.keywords = support::RandomKeywords(random, 4);
  if (random() % 2 == 0) job.keywords.push_back("garden");
  job.urls = {"https://a.example/", "https://b.example/x"};
  job.seed = static_cast<std::uint32_t>(random());
  Run(job);
  const Tree run = TreeBytes(job.destinationFolder);

  RecordingReporter recorder;
  RunSummary summary;
  ConversionJob suggesting = job;
  suggesting.destinationFolder = temp_ / "dry";
  fs::create_directories(suggesting.destinationFolder);
  const LinkSuggestions suggestions = SuggestLinks(suggesting, recorder, {}, summary);
  ASSERT_EQ(summary.end, RunSummary::End::kFinished);
  EXPECT_TRUE(fs::is_empty(suggesting.destinationFolder));
  // Every row of a page's name that links names a file of the output tree, from its own.
  for (const Suggestion& row : suggestions.rows) {
    if (!row.link || row.url.starts_with("https://")) continue;
    const std::optional<std::string> target = SiteFileOf(row.url, OutputName(row.file, job.options.convertToHtml));
    ASSERT_TRUE(target) << row.file << ": " << row.url;
    EXPECT_TRUE(run.contains(*target)) << row.file << ": " << row.url;
  }

  auto apply = [&](const LinkSuggestions& applied, const std::string& folder) {
    ConversionJob applying = job;
    applying.destinationFolder = temp_ / folder;
    fs::create_directories(applying.destinationFolder);
    RunSummary applySummary;
    ApplySuggestions(applied, applying, recorder, {}, applySummary);
    EXPECT_TRUE(applySummary.refused.empty());
    return TreeBytes(applying.destinationFolder);
  };
  EXPECT_EQ(apply(suggestions, "applied"), run);
  // The same through either kind of file, whose first line keeps the settings of the
  // links between pages.
  for (const SuggestionFormat format : {SuggestionFormat::kCsv, SuggestionFormat::kJson}) {
    SCOPED_TRACE(format == SuggestionFormat::kCsv ? "CSV" : "JSON");
    const LinkSuggestions back = ParseSuggestions(FormatSuggestions(suggestions, format), format);
    EXPECT_TRUE(back.options.linkPages);
    EXPECT_EQ(back.options.firstClaimWins, job.options.firstClaimWins);
    EXPECT_EQ(back.options.minNameLength, job.options.minNameLength);
    EXPECT_EQ(back.options.maxLinksToPage, job.options.maxLinksToPage);
    EXPECT_EQ(back.options.stopWords, job.options.stopWords);
    EXPECT_EQ(apply(back, format == SuggestionFormat::kCsv ? "csv" : "json"), run);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LinkPagesProperties, ::testing::Range(1, 41));

}  // namespace
}  // namespace quillmere
