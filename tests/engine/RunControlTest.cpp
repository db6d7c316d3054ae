// What the caller of a run controls and hears besides the outputs: cancelling at any
// point, dry runs, the summary, each link when asked for, progress, and where an error
// happened.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <stop_token>
#include <thread>

#include "engine/ConversionRun.h"
#include "engine/EInOutError.h"
#include "engine/clean/CleanLinker.h"
#include "engine/clean/Unlinker.h"
#include "engine/keywords/RandomGenerator.h"
#include "engine/run/OutputName.h"
#include "tests/support/FolderContents.h"
#include "tests/support/RecordingReporter.h"
#include "tests/support/ReferenceEngine.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::FolderBytes;
using support::ReadFile;
using support::RecordingReporter;
using support::TempFolder;
using support::WriteFile;
namespace fs = std::filesystem;

bool HasTemporaryFile(const std::string& folder) {
  for (const auto& [name, bytes] : FolderBytes(folder)) {
    if (name.rfind(".quillmere-", 0) == 0) return true;
  }
  return false;
}

class RunControlTest : public ::testing::Test {
 protected:
  RunControlTest() {
    job.sourceFolder = source.Path();
    job.destinationFolder = dest.Path();
    job.keywords = {"alpha", "beta", "gamma"};
    job.urls = {"u1", "u2", "u3"};
    job.options.convertToHtml = true;
    job.options.onlyWithinBody = true;
    job.seed = 99;
  }

  // `count` pages of random paragraphs, named p00.htm, p01.htm, ...
  void WritePages(int count, int paragraphs) {
    std::mt19937 rng(3);
    const char* words[] = {"alpha", "beta", "gamma", "delta", "<b>beta</b>", "<a href=x>alpha</a>", "text"};
    for (int i = 0; i < count; ++i) {
      std::string page = "<html><body>\n";
      for (int p = 0; p < paragraphs; ++p) {
        page += "<p>";
        for (int w = 0; w < 12; ++w) page += std::string(words[rng() % std::size(words)]) + " ";
        page += "</p>\n";
      }
      page += "</body></html>\n";
      const std::string name = "p" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".htm";
      WriteFile(source / name, page);
      job.fileNames.push_back(name);
    }
  }

  TempFolder source;
  TempFolder dest;
  ConversionJob job;
};

// Outputs of a complete run of `job` into a fresh folder, by output name.
std::map<std::string, std::string> CompleteOutputs(ConversionJob job) {
  TempFolder folder;
  job.destinationFolder = folder.Path();
  RecordingReporter reporter;
  ConversionRun(job, reporter);
  return FolderBytes(folder.Path());
}

// After a cancel: the outputs are exactly those of the first `done` files, each complete.
void ExpectFinishedPrefix(const ConversionJob& job, const RunSummary& summary,
                          const std::map<std::string, std::string>& complete) {
  EXPECT_EQ(summary.end, RunSummary::End::kCancelled);
  std::map<std::string, std::string> expected;
  for (std::size_t i = 0; i < summary.files.size(); ++i) {
    EXPECT_EQ(summary.files[i].file, i);
    const std::string output = OutputName(job.fileNames[i], job.options.convertToHtml);
    expected[output] = complete.at(output);
  }
  EXPECT_EQ(FolderBytes(job.destinationFolder), expected);
}

TEST_F(RunControlTest, CancelledBeforeTheFirstFileTouchesNothing) {
  WritePages(3, 5);
  WriteFile(dest / "p00.html", "old");
  std::stop_source stop;
  stop.request_stop();
  RecordingReporter reporter;
  const RunSummary summary = ConversionRun(job, reporter, RunControl{stop.get_token()});
  EXPECT_EQ(summary.end, RunSummary::End::kCancelled);
  EXPECT_TRUE(summary.files.empty());
  EXPECT_TRUE(reporter.messages.empty()) << "a cancelled run does not say it is accomplished";
  EXPECT_EQ(FolderBytes(dest.Path()), (std::map<std::string, std::string>{{"p00.html", "old"}}));
}

TEST_F(RunControlTest, CancelledBetweenFilesKeepsTheFinishedOnesComplete) {
  WritePages(12, 40);
  const auto complete = CompleteOutputs(job);
  // Each point: cancel when this file has been published. Files are converted side by
  // side here (another folder), so later files may already be in hand.
  for (const std::size_t after : {0u, 4u, 10u}) {
    fs::remove_all(dest.Path());
    fs::create_directory(dest.Path());
    std::stop_source stop;
    RecordingReporter reporter;
    reporter.onFileFinished = [&](const FileTally& file) {
      if (file.file == after) stop.request_stop();
    };
    const RunSummary summary = ConversionRun(job, reporter, RunControl{stop.get_token()});
    ASSERT_EQ(summary.files.size(), after + 1) << after;
    ExpectFinishedPrefix(job, summary, complete);
  }
  // In place, one file after the other: the same.
  TempFolder inPlace;
  for (const std::string& name : job.fileNames) fs::copy_file(source / name, inPlace / name);
  ConversionJob own = job;
  own.sourceFolder = own.destinationFolder = inPlace.Path();
  own.options.convertToHtml = false;
  std::stop_source stop;
  RecordingReporter reporter;
  reporter.onFileFinished = [&](const FileTally& file) {
    if (file.file == 2) stop.request_stop();
  };
  const RunSummary summary = ConversionRun(own, reporter, RunControl{stop.get_token()});
  EXPECT_EQ(summary.end, RunSummary::End::kCancelled);
  EXPECT_EQ(summary.files.size(), 3u);
  EXPECT_EQ(ReadFile(inPlace / "p03.htm"), ReadFile(source / "p03.htm"));
  EXPECT_NE(ReadFile(inPlace / "p02.htm"), ReadFile(source / "p02.htm"));
  EXPECT_FALSE(HasTemporaryFile(inPlace.Path()));
}

TEST_F(RunControlTest, CancelledInTheMiddleOfALargeFileLeavesItsOldOutputAlone) {
  // The source is a pipe, so the run waits for this test between blocks: a cancel comes
  // while the file is half read, and the rest only after it.
  const std::string pipe = source / "big.htm";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  job.fileNames = {"big.htm"};
  WriteFile(dest / "big.html", "old output");
  std::string half = "<body>\n";
  while (half.size() < (3u << 18)) half += "<p>alpha beta gamma and more text</p>\n";

  std::stop_source stop;
  std::promise<void> cancelled;
  RecordingReporter reporter;
  reporter.onProgress = [&](std::size_t, std::uint64_t) {
    if (!stop.stop_requested()) {
      stop.request_stop();
      cancelled.set_value();
    }
  };
  // The run closes the pipe while this side still writes to it.
  const auto oldPipeHandler = std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    const int fd = ::open(pipe.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    [[maybe_unused]] const ssize_t first = ::write(fd, half.data(), half.size());
    cancelled.get_future().wait_for(std::chrono::seconds(60));
    [[maybe_unused]] const ssize_t more = ::write(fd, half.data(), half.size());
    ::close(fd);
  });
  const RunSummary summary = ConversionRun(job, reporter, RunControl{stop.get_token()});
  writer.join();
  std::signal(SIGPIPE, oldPipeHandler);
  EXPECT_EQ(summary.end, RunSummary::End::kCancelled);
  EXPECT_TRUE(summary.files.empty());
  EXPECT_GT(reporter.lastProgress[0], 0u);
  EXPECT_EQ(FolderBytes(dest.Path()), (std::map<std::string, std::string>{{"big.html", "old output"}}));
}

TEST_F(RunControlTest, CancelWhileLinkingOneLineIsHeardBetweenKeywords) {
  // Every "href" is linked again inside the links of the ones before, so this single line
  // would double 40 times before its first block is done; only the linker can hear a
  // cancel in time (the run's own memory check would end it with an error otherwise).
  WriteFile(source / "page.htm", "href\n");
  job.fileNames = {"page.htm"};
  job.keywords.assign(40, "href");
  job.options.onlyWithinBody = false;
  std::stop_source stop;
  RecordingReporter reporter;
  reporter.onFileStarted = [&](std::size_t) { stop.request_stop(); };
  const RunSummary summary = ConversionRun(job, reporter, RunControl{stop.get_token()});
  EXPECT_EQ(summary.end, RunSummary::End::kCancelled);
  EXPECT_TRUE(FolderBytes(dest.Path()).empty());
}

// A page of one line, several megabytes long, that keeps each mode busy within the line:
// the classic linker rewrites it keyword by keyword and links keywords again inside the
// markup of earlier links (the URLs hold them); clean mode maps, scans and splices it
// whole; unlinking finds and cuts a marked link every few dozen bytes.
struct LongLineCase {
  const char* name;
  LinkingMode mode;
  std::string (*piece)();
};

// What the mode makes of `line` when nothing listens: the reference engine for classic,
// the linkers called without a heartbeat for the others.
std::string Expected(const ConversionJob& job, const std::string& line) {
  switch (job.options.mode) {
    case LinkingMode::kClassic: {
      RandomGenerator random(*job.seed);
      return reference::ConvertText(line, job, random);
    }
    case LinkingMode::kClean: {
      std::string out;
      CleanLinker(job).Link(line, "long.html", RandomGenerator(*job.seed).State(), SIZE_MAX, out);
      return out;
    }
    case LinkingMode::kUnlink: {
      std::string out;
      UnlinkMarked(line, out);
      return out;
    }
  }
  return {};
}

std::string LongLine(const LongLineCase& row) {
  std::string line = "<html><body><p>";
  const std::string piece = row.piece();
  while (line.size() < (std::size_t{6} << 20)) line += piece;
  return line + "</p></body></html>";
}

const LongLineCase kLongLines[] = {
    {"classic", LinkingMode::kClassic, [] { return std::string("alpha beta <b>gamma</b> and delta, "); }},
    {"clean", LinkingMode::kClean, [] { return std::string("alpha beta <b>gamma</b> and delta, "); }},
    {"unlink", LinkingMode::kUnlink,
     [] { return std::string("<a href=\"u1\" data-quillmere>alpha</a> beta <br data-quillmere>"); }},
};

// Progress inside a single line, then a stop asked for in the middle of it: every mode
// must report bytes of the line before it is done (and the bytes it writes must be those
// of the same work done without listening), and end within a bound of the stop, with the
// line unfinished and nothing written. The bound, 2 seconds, is generous for a
// loaded machine; the point is that the stop does not wait for the line to end.
TEST_F(RunControlTest, ALongLineShowsProgressAndHearsAStopInsideIt) {
  for (const LongLineCase& row : kLongLines) {
    SCOPED_TRACE(row.name);
    const std::string line = LongLine(row);
    WriteFile(source / "long.htm", line);
    job.fileNames = {"long.htm"};
    job.options.mode = row.mode;
    // The clean run's marks carry this batch, and so do those of the expected bytes.
    job.batch = row.mode == LinkingMode::kClean ? "long" : "";
    job.options.maxPerKeyword = 0;
    job.urls = {"u1-alpha", "u2-beta", "u3-gamma"};

    // Uninterrupted: the progress rises, comes before the end, and ends at the size.
    {
      RecordingReporter reporter;
      std::vector<std::uint64_t> seen;
      reporter.onProgress = [&](std::size_t, std::uint64_t bytes) { seen.push_back(bytes); };
      const RunSummary summary = ConversionRun(job, reporter);
      ASSERT_EQ(summary.end, RunSummary::End::kFinished);
      ASSERT_FALSE(seen.empty());
      EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
      EXPECT_EQ(seen.back(), line.size());
      EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](std::uint64_t b) { return b > 0 && b < line.size(); }))
          << "no progress before the end of the line";
      EXPECT_TRUE(ReadFile(dest / "long.html") == Expected(job, line)) << "the bytes differ";
    }

    // Stopped at the first progress inside the line.
    fs::remove_all(dest.Path());
    fs::create_directory(dest.Path());
    std::stop_source stop;
    std::chrono::steady_clock::time_point asked;
    std::uint64_t last = 0;
    RecordingReporter reporter;
    reporter.onProgress = [&](std::size_t, std::uint64_t bytes) {
      last = bytes;
      if (!stop.stop_requested() && bytes > 0 && bytes < line.size()) {
        asked = std::chrono::steady_clock::now();
        stop.request_stop();
      }
    };
    const RunSummary summary = ConversionRun(job, reporter, RunControl{stop.get_token()});
    const auto waited = std::chrono::steady_clock::now() - asked;
    ASSERT_TRUE(stop.stop_requested());
    EXPECT_EQ(summary.end, RunSummary::End::kCancelled);
    EXPECT_LT(last, line.size()) << "the stop was heard only after the line";
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_TRUE(FolderBytes(dest.Path()).empty());
  }
}

TEST_F(RunControlTest, DryRunWritesNothingAndCountsWhatARealRunWrites) {
  WritePages(10, 30);
  WriteFile(dest / "p03.html", "old");
  RecordingReporter dryReporter;
  RunControl dry;
  dry.dryRun = true;
  const RunSummary dryRun = ConversionRun(job, dryReporter, dry);
  EXPECT_EQ(dryRun.end, RunSummary::End::kFinished);
  EXPECT_TRUE(dryRun.dryRun);
  EXPECT_EQ(dryReporter.messages, std::vector<std::string>{kRunFinishedMessage});
  EXPECT_EQ(FolderBytes(dest.Path()), (std::map<std::string, std::string>{{"p03.html", "old"}}));

  RecordingReporter realReporter;
  const RunSummary real = ConversionRun(job, realReporter);
  ASSERT_EQ(real.files.size(), dryRun.files.size());
  for (std::size_t i = 0; i < real.files.size(); ++i) {
    const FileTally& a = real.files[i];
    const FileTally& b = dryRun.files[i];
    EXPECT_EQ(std::tie(a.name, a.outputName, a.bytesRead, a.bytesWritten, a.links),
              std::tie(b.name, b.outputName, b.bytesRead, b.bytesWritten, b.links));
    EXPECT_EQ(a.bytesWritten, fs::file_size(dest / a.outputName));
  }
  EXPECT_EQ(real.links, dryRun.links);
  for (std::size_t k = 0; k < job.keywords.size(); ++k) {
    EXPECT_EQ(real.keywords[k].links, dryRun.keywords[k].links);
    EXPECT_EQ(real.keywords[k].files, dryRun.keywords[k].files);
  }
}

TEST_F(RunControlTest, DryRunRefusesWhatARealRunRefuses) {
  WritePages(1, 2);
  RunControl dry;
  dry.dryRun = true;
  const struct {
    std::string destination;
    std::function<void()> prepare;
    std::string message;
  } cases[] = {
      {dest / "missing", [] {}, "Invalid filename"},
      {dest / "file", [&] { WriteFile(dest / "file", ""); }, "I/O error 20"},
      {dest.Path(), [&] { fs::create_directory(dest / "p00.html"); }, "I/O error 21"},
      {dest / "ro", [&] {
         fs::create_directory(dest / "ro");
         WriteFile(dest / "ro/p00.html", "old");
         ::chmod((dest / "ro/p00.html").c_str(), 0444);
       }, "File access denied"},
  };
  for (const auto& c : cases) {
    c.prepare();
    job.destinationFolder = c.destination;
    const auto before = FolderBytes(dest.Path());
    for (const bool dryRun : {true, false}) {
      RunControl control;
      control.dryRun = dryRun;
      RecordingReporter reporter;
      RunSummary summary;
      try {
        ConversionRun(job, reporter, control, summary);
        ADD_FAILURE() << c.destination << " was not refused";
      } catch (const EInOutError& e) {
        EXPECT_EQ(e.what(), c.message) << c.destination << (dryRun ? " (dry)" : "");
      }
      EXPECT_EQ(summary.end, RunSummary::End::kFailed);
    }
    EXPECT_EQ(FolderBytes(dest.Path()), before) << c.destination;
  }
}

TEST_F(RunControlTest, SummaryAgreesWithTheLinksInTheOutputs) {
  WritePages(8, 25);
  WriteFile(source / "empty.htm", "");
  WriteFile(source / "plain.htm", "no body here, alpha\n");
  job.fileNames.push_back("empty.htm");
  job.fileNames.push_back("plain.htm");
  RecordingReporter reporter;
  const RunSummary summary = ConversionRun(job, reporter);
  ASSERT_EQ(summary.end, RunSummary::End::kFinished);
  EXPECT_EQ(reporter.fileCount, job.fileNames.size());
  EXPECT_EQ(reporter.finished, job.fileNames);

  // No keyword occurs in another or in the markup, so each link shows as one
  // "href=URL>keyword</a>" in the output.
  const std::regex link("<a   href=u[123]>(alpha|beta|gamma)</a>");
  std::vector<KeywordTally> keywords(3);
  std::uint64_t totalBytes = 0, links = 0;
  ASSERT_EQ(summary.files.size(), job.fileNames.size());
  for (const FileTally& file : summary.files) {
    const std::string output = ReadFile(dest / file.outputName);
    std::map<std::string, std::uint64_t> perKeyword;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), link); it != std::sregex_iterator(); ++it) {
      ++perKeyword[(*it)[1]];
    }
    std::uint64_t inFile = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint64_t n = perKeyword[job.keywords[k]];
      keywords[k].links += n;
      keywords[k].files += n > 0;
      inFile += n;
    }
    EXPECT_EQ(file.links, inFile) << file.name;
    EXPECT_EQ(file.bytesRead, fs::file_size(source / file.name)) << file.name;
    EXPECT_EQ(file.bytesWritten, output.size()) << file.name;
    links += inFile;
    totalBytes += file.bytesRead;
  }
  EXPECT_EQ(summary.links, links);
  EXPECT_GT(links, 100u);
  EXPECT_EQ(summary.totalBytes, totalBytes);
  EXPECT_EQ(reporter.totalBytes, totalBytes);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(summary.keywords[k].links, keywords[k].links) << job.keywords[k];
    EXPECT_EQ(summary.keywords[k].files, keywords[k].files) << job.keywords[k];
  }
  EXPECT_EQ(summary.seed, 99u);
}

TEST_F(RunControlTest, KeptLinksCarryTheirLineKeywordUrlAndContext) {
  WriteFile(source / "a.htm", "<body>\nfirst alpha <i>here</i>\n\n<p>beta, then alpha \"quoted\"</p>\n</body>\n");
  job.fileNames = {"a.htm"};
  job.urls = {"u1"};
  // "alp" occurs inside "alpha" and inside nothing of the markup: linked within the
  // links of "alpha".
  job.keywords = {"alpha", "beta", "alp"};
  RunControl control;
  control.keepLinks = true;
  RecordingReporter reporter;
  const RunSummary summary = ConversionRun(job, reporter, control);
  const std::vector<LinkRecord>& links = reporter.links["a.htm"];
  ASSERT_EQ(links.size(), summary.links);
  std::vector<std::tuple<std::uint64_t, std::uint32_t, std::uint32_t>> seen;
  for (const LinkRecord& link : links) {
    seen.emplace_back(link.line, link.keyword, link.url);
    EXPECT_NE(link.context.find(job.keywords[link.keyword]), std::string::npos) << link.context;
    EXPECT_LE(link.context.size(), job.keywords[link.keyword].size() + 2 * kLinkContextBytes);
  }
  using Seen = std::tuple<std::uint64_t, std::uint32_t, std::uint32_t>;
  EXPECT_EQ(seen, (std::vector<Seen>{{2, 0, 0}, {2, 2, 0}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}}));
  EXPECT_EQ(links[0].context, "first alpha <i>here</i>");
  // The second keyword's context is the text as it stood after the first was linked.
  EXPECT_EQ(links[3].context, "<p>beta, then <a   href=u1>alpha</a> ");

  // Without keepLinks nothing is kept.
  RecordingReporter quiet;
  ConversionRun(job, quiet);
  EXPECT_TRUE(quiet.links["a.htm"].empty());
}

TEST_F(RunControlTest, ErrorsSayWhatWasBeingDoneWhere) {
  WriteFile(source / "a.htm", "alpha\n");
  WriteFile(source / "c.htm", "alpha\n");
  job.fileNames = {"a.htm", "b.htm", "c.htm"};  // b.htm went away after it was listed
  const std::string missing = dest / "missing";
  const struct {
    std::string destination;
    std::string message, where;
  } cases[] = {
      {missing, "Invalid filename", "creating " + missing + "/a.html"},
      {dest.Path(), "File not found", "reading " + source.Path() + "/b.htm"},
  };
  for (const auto& c : cases) {
    job.destinationFolder = c.destination;
    RecordingReporter reporter;
    RunSummary summary;
    try {
      ConversionRun(job, reporter, {}, summary);
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.what(), c.message);
      EXPECT_EQ(e.Where(), c.where);
      EXPECT_EQ(summary.failure, c.message + ". (" + c.where + ")");
    }
  }
  // The run into dest/ failed at b.htm with a.htm finished.
  RecordingReporter reporter;
  RunSummary summary;
  EXPECT_THROW(ConversionRun(job, reporter, {}, summary), EInOutError);
  ASSERT_EQ(summary.files.size(), 1u);
  EXPECT_EQ(summary.files[0].name, "a.htm");

  // An output that may not be written.
  job.fileNames = {"a.htm"};
  ::chmod((dest / "a.html").c_str(), 0444);
  try {
    ConversionRun(job, reporter);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.what(), std::string("File access denied"));
    EXPECT_EQ(e.Where(), "creating " + dest.Path() + "/a.html");
  }
}

}  // namespace
}  // namespace quillmere
