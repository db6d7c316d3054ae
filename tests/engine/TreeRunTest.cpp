// Tree runs on generated sites: pages in random folders that name each other by
// relative and "/"-rooted paths, linked in clean mode. Whatever the pages, every
// address that named a page of the site still names a file of the output tree, a second
// run changes nothing, unlinking gives the sources back, and the shards of a plan write
// the bytes of one run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

#include "engine/ConversionRun.h"
#include "engine/plan/RunPlan.h"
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

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// `target` as an address written in the page at `page`: relative, with "../" up to the
// folder both share, or from the site's root.
std::string AddressOf(const std::string& target, const std::string& page, bool rooted) {
  if (rooted) return "/" + target;
  std::string up;
  std::string folder = FolderOf(page);
  std::string rest = target;
  while (!folder.empty() && rest.compare(0, folder.size() + 1, folder + "/") != 0) {
    up += "../";
    folder = FolderOf(folder);
  }
  return up + (folder.empty() ? rest : rest.substr(folder.size() + 1));
}

class TreeRunTest : public ::testing::TestWithParam<int> {
 protected:
  void Run(const ConversionJob& job) {
    fs::create_directories(job.destinationFolder);
    RecordingReporter recorder;
    ConversionRun(job, recorder);
  }

  TempFolder temp_;
};

TEST_P(TreeRunTest, PropertiesHoldOnGeneratedSites) {
  std::mt19937 random(static_cast<unsigned>(GetParam()));
  const std::vector<std::string> folders = {"", "a", "a/b", "c d", "a/b/e"};
  ConversionJob job;
  job.sourceFolder = temp_ / "src";
  job.destinationFolder = temp_ / "out";
  job.options.mode = LinkingMode::kClean;
  job.options.recursive = true;
  job.options.convertToHtml = true;
  job.options.onlyWithinBody = false;
  job.keywords = support::RandomKeywords(random, 8);
  job.urls = {"https://a.example/", "/x.htm", "u"};
  job.seed = static_cast<std::uint32_t>(random());
  // One batch for the run and its plan's shards, made at other times.
  job.batch = "tree";
  const int pages = std::uniform_int_distribution<int>(1, 12)(random);
  for (int i = 0; i < pages; ++i) {
    const std::string& folder = folders[random() % folders.size()];
    job.fileNames.push_back((folder.empty() ? "" : folder + "/") + "p" + std::to_string(i) + ".htm");
  }
  // Each page starts with links to other pages, marked so that they can be found again.
  for (const std::string& name : job.fileNames) {
    std::string page;
    for (int l = std::uniform_int_distribution<int>(0, 3)(random); l > 0; --l) {
      const std::string& target = job.fileNames[random() % job.fileNames.size()];
      page += "<a class=site href=\"" + AddressOf(target, name, random() % 3 == 0) + "?q#f\">garden</a>\n";
    }
    fs::create_directories(temp_ / ("src/" + FolderOf(name)));
    // A NUL byte would make a page a file that is not text, which a run skips (its own
    // test covers that); here every page is converted.
    std::string body = support::RandomPage(random);
    std::replace(body.begin(), body.end(), '\0', ' ');
    WriteFile(job.sourceFolder + "/" + name, page + body);
  }
  Run(job);
  const Tree out = TreeBytes(job.destinationFolder);
  ASSERT_EQ(out.size(), job.fileNames.size());

  // Every page address still names a page: the output under its new name.
  for (const auto& [name, bytes] : out) {
    const std::string marker = "<a class=site href=\"";
    for (std::size_t at = bytes.find(marker); at != std::string::npos; at = bytes.find(marker, at + 1)) {
      const std::size_t start = at + marker.size();
      std::string address = bytes.substr(start, bytes.find_first_of("?#\"", start) - start);
      const fs::path resolved = address[0] == '/' ? fs::path(address.substr(1))
                                                  : (fs::path(FolderOf(name)) / address).lexically_normal();
      EXPECT_TRUE(out.contains(resolved.string())) << name << ": " << address;
    }
  }

  // A second run over the output changes nothing.
  ConversionJob again = job;
  again.sourceFolder = job.destinationFolder;
  again.destinationFolder = temp_ / "again";
  again.fileNames.clear();
  for (const std::string& name : job.fileNames) again.fileNames.push_back(OutputName(name, true));
  Run(again);
  EXPECT_EQ(TreeBytes(again.destinationFolder), out);

  // Unlinking gives back the sources (names kept, so that the addresses are too).
  ConversionJob kept = job;
  kept.options.convertToHtml = false;
  kept.destinationFolder = temp_ / "kept";
  Run(kept);
  ConversionJob unlink = kept;
  unlink.options.mode = LinkingMode::kUnlink;
  unlink.batch.clear();  // every mark
  unlink.sourceFolder = kept.destinationFolder;
  unlink.destinationFolder = temp_ / "back";
  Run(unlink);
  EXPECT_EQ(TreeBytes(unlink.destinationFolder), TreeBytes(job.sourceFolder));

  // The shards of a plan write the bytes of one run.
  const RunPlan plan = MakeRunPlan(job);
  for (unsigned k = 1; k <= 3; ++k) {
    ConversionJob shard = job;
    shard.destinationFolder = temp_ / "shards";
    ApplyShard(plan, k, 3, shard);
    Run(shard);
  }
  EXPECT_EQ(TreeBytes(temp_ / "shards"), out);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TreeRunTest, ::testing::Range(1, 25));

}  // namespace
}  // namespace quillmere
