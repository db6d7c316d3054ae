// A run never writes a file that is not text, in any mode, dry or not, in place or not,
// and converts the text files around it exactly as it would without them.

#include "engine/run/TextFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/ConversionRun.h"
#include "engine/keywords/RandomGenerator.h"
#include "engine/run/FileKind.h"
#include "engine/run/OutputName.h"
#include "tests/support/FolderContents.h"
#include "tests/support/RandomPage.h"
#include "tests/support/RecordingReporter.h"
#include "tests/support/ReferenceEngine.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using namespace std::string_literals;
using support::FolderBytes;
using support::RecordingReporter;
using support::TempFolder;
using support::WriteFile;

bool NulInFirstBlock(const std::string& bytes) {
  return bytes.substr(0, std::min(bytes.size(), kSniffedBytes)).find('\0') != std::string::npos;
}

// A page, or something that must not be taken for one: a page with a NUL byte somewhere
// in its first block, the start of an image or archive, UTF-16 text, or a page longer
// than a block with its first NUL just after it (text).
std::string RandomFile(std::mt19937& rng) {
  std::string page = "<body>" + support::RandomPage(rng);
  switch (rng() % 6) {
    case 0:
      page.insert(rng() % std::min<std::size_t>(page.size() + 1, kSniffedBytes), 1, '\0');
      break;
    case 1: {
      static const std::string starts[] = {"\x89PNG\r\n\x1a\n"s, "GIF89a\x01\x01", "PK\x03\x04", "%PDF-1.4\n",
                                           "\x7f" "ELF\x02", "\xff\xfe<\0b\0"s};
      page = starts[rng() % std::size(starts)] + page;
      break;
    }
    case 2:
      while (page.size() < kSniffedBytes) page += support::RandomPage(rng);
      for (std::size_t i = 0; i < kSniffedBytes; ++i) {
        if (page[i] == '\0') page[i] = ' ';
      }
      page.insert(kSniffedBytes, 1, '\0');
      break;
    default:
      break;
  }
  return page;
}

// (UTF-16 text is text to the modes that read a page through its encoding.)
TEST(TextFilesTest, ARunNeverWritesAFileThatIsNotText) {
  std::mt19937 rng(18);
  for (int round = 0; round < 60; ++round) {
    TempFolder temp;
    for (const char* folder : {"src", "dst", "alone"}) std::filesystem::create_directory(temp / folder);
    ConversionJob job;
    job.sourceFolder = temp / "src";
    job.options.mode = static_cast<LinkingMode>(rng() % 3);
    job.options.convertToHtml = rng() % 2 == 0;
    job.options.onlyWithinBody = rng() % 2 == 0;
    job.keywords = support::RandomKeywords(rng, 6);
    job.urls = {"http://a/", "http://b/"};
    job.seed = static_cast<std::uint32_t>(rng());
    // The run and the one it is compared with stamp one batch, whenever they start.
    if (job.options.mode == LinkingMode::kClean) job.batch = "text-files";
    const bool inPlace = rng() % 3 == 0;
    const bool dryRun = rng() % 3 == 0;
    job.destinationFolder = inPlace ? job.sourceFolder : temp / "dst";
    std::map<std::string, std::string> sources;
    const std::size_t count = 1 + rng() % 12;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name = "f" + std::to_string(100 + i) + (rng() % 2 ? ".htm" : ".png");
      sources[name] = RandomFile(rng);
      WriteFile(temp / ("src/" + name), sources[name]);
      job.fileNames.push_back(name);
    }
    SCOPED_TRACE(testing::Message() << "round " << round << ", mode " << int(job.options.mode) << ", in place "
                                    << inPlace << ", dry run " << dryRun);

    RecordingReporter reporter;
    reporter.onFileFinished = [&](const FileTally& file) {
      ASSERT_LT(file.file, job.fileNames.size());
      EXPECT_EQ(job.fileNames[file.file], file.name) << "a file heard under another's place in the list";
    };
    RunControl control;
    control.dryRun = dryRun;
    const RunSummary summary = ConversionRun(job, reporter, control);
    EXPECT_EQ(summary.fileCount, count);

    std::vector<std::string> skipped, text;
    for (const std::string& name : job.fileNames) {
      (Converts(SniffBytes(sources[name]).kind, job.options.mode) ? text : skipped).push_back(name);
    }
    std::vector<std::string> reported;
    for (const SkippedFile& file : summary.skipped) {
      reported.push_back(file.name);
      EXPECT_EQ(job.fileNames[file.file], file.name);
    }
    EXPECT_EQ(reported, skipped);
    EXPECT_EQ(summary.files.size(), text.size());

    // Not written, under its own name or its output's, and left as it was.
    const auto after = FolderBytes(job.destinationFolder);
    for (const auto& [name, bytes] : sources) {
      if (NulInFirstBlock(bytes) && SniffBytes(bytes).kind != FileKind::kUtf16Text) {
        ASSERT_NE(std::find(skipped.begin(), skipped.end(), name), skipped.end()) << name << " was converted";
      }
      if (std::find(skipped.begin(), skipped.end(), name) == skipped.end()) continue;
      EXPECT_EQ(support::ReadFile(temp / ("src/" + name)), bytes) << name;
      // In place, a name kept is the source itself, checked above.
      if (!inPlace || job.options.convertToHtml) {
        EXPECT_EQ(after.count(OutputName(name, job.options.convertToHtml)), 0u) << name;
      }
    }
    if (dryRun) {
      EXPECT_EQ(after, inPlace ? sources : decltype(sources){});
      continue;
    }

    // The text files come out as from a job that lists them alone; in classic mode, as
    // the straightforward engine writes them, one after the other from the seed.
    ConversionJob alone = job;
    alone.fileNames = text;
    alone.destinationFolder = temp / "alone";
    if (inPlace) {
      std::filesystem::create_directory(temp / "src2");
      for (const auto& [name, bytes] : sources) WriteFile(temp / ("src2/" + name), bytes);
      alone.sourceFolder = temp / "src2";
    }
    RecordingReporter aloneReporter;
    ConversionRun(alone, aloneReporter);
    const auto expected = FolderBytes(temp / "alone");
    RandomGenerator random(*job.seed);
    for (const std::string& name : text) {
      const std::string output = OutputName(name, job.options.convertToHtml);
      ASSERT_EQ(after.count(output), 1u) << output;
      EXPECT_EQ(after.at(output), expected.at(output)) << output;
      if (job.options.mode == LinkingMode::kClassic) {
        EXPECT_EQ(after.at(output), reference::ConvertText(sources[name], job, random)) << output;
      }
    }
  }
}

// With the other files copied, a file the filter took that is not text is copied
// unchanged instead, so a site whose filter also caught its images arrives whole; without
// that option it stays out of the destination.
TEST(TextFilesTest, WithTheOtherFilesCopiedAFileThatIsNotTextArrivesUnchanged) {
  const std::string image = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR garden"s;
  for (const bool copyOthers : {false, true}) {
    TempFolder temp;
    for (const char* folder : {"src", "dst"}) std::filesystem::create_directory(temp / folder);
    WriteFile(temp / "src/logo.png", image);
    WriteFile(temp / "src/page.htm", "<body>garden</body>");
    ConversionJob job;
    job.sourceFolder = temp / "src";
    job.destinationFolder = temp / "dst";
    job.fileNames = {"logo.png", "page.htm"};
    job.keywords = {"garden"};
    job.urls = {"http://g.example/"};
    job.options.mode = LinkingMode::kClean;
    job.options.copyOthers = copyOthers;
    job.seed = 1;
    job.batch = "b1";
    RecordingReporter reporter;
    const RunSummary summary = ConversionRun(job, reporter);

    ASSERT_EQ(summary.skipped.size(), 1u);
    EXPECT_EQ(summary.skipped[0].name, "logo.png");
    EXPECT_EQ(summary.copied, copyOthers ? std::vector<std::string>{"logo.png"} : std::vector<std::string>{});
    const std::map<std::string, std::string> out = FolderBytes(temp / "dst");
    EXPECT_EQ(out.contains("logo.png"), copyOthers);
    if (copyOthers) {
      EXPECT_EQ(out.at("logo.png"), image);
    }
    EXPECT_EQ(out.at("page.htm"), "<body><a href=\"http://g.example/\" data-quillmere=\"b1\">garden</a></body>");
  }
}

}  // namespace
}  // namespace quillmere
