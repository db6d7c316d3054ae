// quillmere-cli on long runs and first runs: Ctrl-C and SIGTERM, the progress line, the
// reports, the dry run and the warnings before a run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "tests/support/RunCli.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

using support::CliResult;
using support::ReadFile;
using support::RunCli;
using support::TempFolder;
using support::WriteFile;
namespace fs = std::filesystem;

// Every entry below `folder` (recursively) with its bytes; the test's own stdout and
// stderr files are left out.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder);
    if (name == "stdout" || name == "stderr") continue;
    entries[name] = entry.is_directory() ? "<folder>" : ReadFile(entry.path());
  }
  return entries;
}

std::string LastLine(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t lf = text.rfind('\n');
  return lf == std::string::npos ? text : text.substr(lf + 1);
}

const char kPage[] =
    "<html><head><title>cat</title></head>\n"
    "<body>\n"
    "<p>A cat, a dog, another cat.</p>\n"
    "<a href=\"x\">cat</a> <i>dog</i>\n"
    "</body></html>\n";

class LongRunCliTest : public ::testing::Test {
 protected:
  LongRunCliTest() {
    fs::create_directory(temp_ / "src");
    fs::create_directory(temp_ / "dst");
    WriteFile(temp_ / "src/page.htm", kPage);
    WriteFile(temp_ / "src/notes.txt", "<body>\n<p>dog and cat and dog</p>\n</body>\n");
    WriteFile(temp_ / "src/empty.htm", "");
    WriteFile(temp_ / "kw.txt", "cat\ndog\n");
    WriteFile(temp_ / "urls.txt", "http://one/\nhttp://two/\n");
  }
  CliResult Run(const std::string& arguments) const { return RunCli(temp_, temp_.Path(), arguments); }

  TempFolder temp_;
};

// Links this run inserted: each is "href=http://one/>" or ".../two/>" (the page's own
// anchor has href="x").
std::size_t LinksIn(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("href=http://"); at != std::string::npos; at = text.find("href=http://", at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(LongRunCliTest, JsonReportAgreesWithTheOutputs) {
  const CliResult result = Run("--seed 3 -k kw.txt -u urls.txt --report report.json src dst");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Operation Accomplished!\n");
  const nlohmann::json report = nlohmann::json::parse(ReadFile(temp_ / "report.json"));
  EXPECT_EQ(report["status"], "finished");
  EXPECT_EQ(report["seed"], 3);
  EXPECT_EQ(report["dryRun"], false);
  std::size_t links = 0;
  ASSERT_EQ(report["files"].size(), 3u);
  for (const auto& file : report["files"]) {
    const std::string output = ReadFile(temp_ / ("dst/" + file["output"].get<std::string>()));
    EXPECT_EQ(file["links"], LinksIn(output)) << file["name"];
    EXPECT_EQ(file["bytesWritten"], output.size()) << file["name"];
    links += LinksIn(output);
  }
  EXPECT_EQ(report["totals"]["links"], links);
  EXPECT_EQ(links, 7u);
  EXPECT_EQ(report["keywords"][0]["keyword"], "cat");
  EXPECT_EQ(report["keywords"][0]["files"], 2);
  EXPECT_EQ(report["keywords"][0]["links"].get<int>() + report["keywords"][1]["links"].get<int>(), 7);

  // A report that cannot be written is a usage error, found before anything is converted.
  fs::remove_all(temp_ / "dst");
  fs::create_directory(temp_ / "dst");
  const CliResult unwritable = Run("-k kw.txt -u urls.txt --report missing/report.json src dst");
  EXPECT_EQ(unwritable.exitCode, 2);
  EXPECT_EQ(unwritable.err.rfind("quillmere-cli: cannot write report file missing/report.json: ", 0), 0u)
      << unwritable.err;
  EXPECT_TRUE(fs::is_empty(temp_ / "dst"));

  // A failed run still writes its report: what failed, and what was finished before
  // (nothing: the first output's name is a folder).
  fs::create_directory(temp_ / "dst/empty.html");
  const CliResult failed = Run("-k kw.txt -u urls.txt --report failed.json src dst");
  EXPECT_EQ(failed.exitCode, 1);
  const nlohmann::json failure = nlohmann::json::parse(ReadFile(temp_ / "failed.json"));
  EXPECT_EQ(failure["status"], "failed");
  EXPECT_EQ(failure["error"], LastLine(failed.err));
  EXPECT_EQ(failure["files"].size(), 0u);
}

TEST_F(LongRunCliTest, CsvReportHasOneRowPerLink) {
  const CliResult result = Run("--seed 3 -k kw.txt -u urls.txt --report links.csv src dst");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string csv = ReadFile(temp_ / "links.csv");
  std::size_t outputLinks = 0;
  for (const char* name : {"page.html", "notes.html", "empty.html"}) outputLinks += LinksIn(ReadFile(temp_ / ("dst/" + std::string(name))));
  std::vector<std::string> rows;
  for (std::size_t start = 0, end; (end = csv.find("\r\n", start)) != std::string::npos; start = end + 2) {
    rows.push_back(csv.substr(start, end - start));
  }
  ASSERT_EQ(rows.size(), outputLinks + 1);
  EXPECT_EQ(rows[0], "file,line,keyword,url,context");
  // Files in list order (sorted without case), lines in order; the comma in the text
  // around the link quotes the field.
  const std::regex row(R"(^(notes\.txt|page\.htm),([0-9]+),(cat|dog),http://(one|two)/,.*(cat|dog).*$)");
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_TRUE(std::regex_match(rows[i], row)) << rows[i];
  EXPECT_EQ(rows[1].rfind("notes.txt,2,", 0), 0u) << rows[1];
  EXPECT_NE(csv.find("page.htm,3,cat,http://"), std::string::npos);
  EXPECT_NE(csv.find(",\"<p>A cat, a dog, another cat.</p>\""), std::string::npos) << csv;

  // To standard output, with the end message out of its way on standard error.
  const CliResult piped = Run("--seed 3 -k kw.txt -u urls.txt --report - src dst");
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.out, csv);
  EXPECT_EQ(support::WithoutWarnings(piped.err), "Operation Accomplished!\n");
}

TEST_F(LongRunCliTest, DryRunWritesNothingAndCountsWhatARealRunWrites) {
  WriteFile(temp_ / "dst/page.html", "an older output");
  const auto before = Snapshot(temp_.Path());
  const CliResult dry = Run("--seed 5 -k kw.txt -u urls.txt --dry-run src dst");
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(Snapshot(temp_.Path()), before);
  const std::regex printed(
      "Operation Accomplished!\nDry run: 3 of 3 files, 7 links, [0-9]+ bytes read, [0-9]+ bytes would be written, "
      "[0-9.]+ s; nothing was written.\n");
  EXPECT_TRUE(std::regex_match(dry.out, printed)) << dry.out;

  // The report of a dry run says what the real run with the same seed then does.
  ASSERT_EQ(Run("--seed 5 -k kw.txt -u urls.txt --dry-run --report dry.json src dst").exitCode, 0);
  ASSERT_EQ(Run("--seed 5 -k kw.txt -u urls.txt --report real.json src dst").exitCode, 0);
  nlohmann::json dryReport = nlohmann::json::parse(ReadFile(temp_ / "dry.json"));
  nlohmann::json realReport = nlohmann::json::parse(ReadFile(temp_ / "real.json"));
  EXPECT_EQ(dryReport["dryRun"], true);
  for (nlohmann::json* report : {&dryReport, &realReport}) {
    report->erase("dryRun");
    (*report)["totals"].erase("seconds");
  }
  EXPECT_EQ(dryReport, realReport);
  EXPECT_NE(ReadFile(temp_ / "dst/page.html"), "an older output");

  // A destination a real run could not write to is refused the same way, and nothing
  // appears: a dry run does not even create it when asked to.
  for (const char* create : {"", "--create-destination "}) {
    const CliResult missing = Run(std::string(create) + "-k kw.txt -u urls.txt --dry-run src missing");
    EXPECT_EQ(missing.exitCode, 2) << create;
    EXPECT_EQ(missing.err.rfind("quillmere-cli: Destination folder does not exist: " +
                                    fs::canonical(temp_.Path()).string() + "/missing (",
                                0),
              0u)
        << missing.err;
    EXPECT_FALSE(fs::exists(temp_ / "missing"));
  }
}

TEST_F(LongRunCliTest, WarningsBeforeARunAndTheRunGoesOn) {
  WriteFile(temp_ / "markup.txt", "cat\nhref\n");
  fs::create_directory(temp_ / "full");
  WriteFile(temp_ / "full/page.htm", "old");
  const struct {
    std::string arguments;
    std::vector<std::string> warnings;  // each a part of one warning line, in order
  } cases[] = {
      {"-k kw.txt -u urls.txt src dst", {}},
      {"-k kw.txt -u urls.txt -f '*.htm, *.html' src dst", {"matches the filter \"*.htm, *.html\"; nothing will be converted. Masks are separated by \";\", not \",\"."}},
      {"-u urls.txt src dst", {"The keyword list is empty"}},
      {"-k kw.txt src dst", {"The URL list is empty"}},
      {"-k kw.txt -u urls.txt src src", {"The destination is the source folder"}},
      {"-k kw.txt -u urls.txt src full", {"1 file in the destination already exists and will be replaced."}},
      {"-k markup.txt -u urls.txt src dst", {"The keyword \"href\" occurs in the link markup"}},
      {"-k markup.txt src src", {"The URL list is empty", "The destination is the source folder", "\"href\""}},
  };
  for (const auto& c : cases) {
    const TempFolder copy;
    fs::copy(temp_.Path(), copy.Path(), fs::copy_options::recursive);
    const CliResult result = RunCli(copy, copy.Path(), "--no-html " + c.arguments);
    EXPECT_EQ(result.exitCode, 0) << c.arguments << ": " << result.err;
    EXPECT_EQ(result.out, "Operation Accomplished!\n") << c.arguments;
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = result.err.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(result.err.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), c.warnings.size()) << c.arguments << ": " << result.err;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind("quillmere-cli: warning: ", 0), 0u) << lines[i];
      EXPECT_NE(lines[i].find(c.warnings[i]), std::string::npos) << c.arguments << ": " << lines[i];
    }
  }
}

TEST_F(LongRunCliTest, ProgressLineOnlyWhenAskedForOrOnATerminal) {
  // Standard error is a file here: no progress line unless forced. (A dry run, so that
  // no run finds the outputs of the one before.)
  const CliResult quiet = Run("-k kw.txt -u urls.txt --dry-run src dst");
  EXPECT_EQ(quiet.err, "");
  const CliResult forced = Run("-k kw.txt -u urls.txt --progress src dst");
  ASSERT_EQ(forced.exitCode, 0);
  EXPECT_EQ(forced.out, "Operation Accomplished!\n");
  fs::remove_all(temp_ / "dst");
  fs::create_directory(temp_ / "dst");
  // Redrawn in place with carriage returns, and cleared at the end: every piece between
  // them is a progress text or blanks.
  ASSERT_FALSE(forced.err.empty());
  EXPECT_EQ(forced.err.back(), '\r');
  const std::regex piece(R"(( *)|([0-9]+ of 3 files(, [0-9]+\.[0-9] MB/s)?(, [0-9:]+ left)?))");
  std::size_t texts = 0;
  for (std::size_t start = 0, end; (end = forced.err.find('\r', start)) != std::string::npos; start = end + 1) {
    const std::string part = forced.err.substr(start, end - start);
    EXPECT_TRUE(std::regex_match(part, piece)) << part;
    texts += !part.empty() && part.find_first_not_of(' ') != std::string::npos;
  }
  EXPECT_GE(texts, 1u);
  EXPECT_EQ(Run("-k kw.txt -u urls.txt --progress --no-progress src dst").err, "");
}

// A run long enough to be interrupted: every file holds 2,000 keywords, each of which
// rewrites the whole line when it is linked (about 50 ms a file).
class InterruptedRunTest : public ::testing::Test {
 protected:
  static constexpr int kFiles = 60;

  InterruptedRunTest() {
    fs::create_directory(temp_ / "src");
    fs::create_directory(temp_ / "dst");
    std::string keywords, line = "<p>";
    for (int i = 0; i < 2000; ++i) {
      const std::string word = "w" + std::to_string(10000 + i);
      keywords += word + "\n";
      line += word + " ";
    }
    line += "</p>\n";
    WriteFile(temp_ / "kw.txt", keywords);
    WriteFile(temp_ / "urls.txt", "http://one/\nhttp://two/\n");
    for (int i = 0; i < kFiles; ++i) WriteFile(temp_ / ("src/" + Name(i) + ".htm"), line);
    // A later output that is there already stays as it was.
    WriteFile(temp_ / ("dst/" + Name(kFiles - 1) + ".html"), "older output");
  }

  static std::string Name(int i) { return "f" + std::to_string(100 + i); }

  // Starts the driver (replacing the shell, so that the signal reaches it) and returns
  // its process id.
  pid_t Start(const std::string& arguments) const {
    const pid_t child = ::fork();
    if (child == 0) {
      const std::string command = "cd '" + temp_.Path() + "' && exec '" QUILLMERE_CLI "' " + arguments + " >'" +
                                  (temp_ / "stdout") + "' 2>'" + (temp_ / "stderr") + "'";
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return child;
  }

  // Outputs finished so far in dst/ (temporary files are hidden and left out).
  int FinishedOutputs() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(temp_ / "dst")) count += entry.path().filename().string()[0] != '.';
    return count - 1;  // the older output
  }

  TempFolder temp_;
};

TEST_F(InterruptedRunTest, CtrlCAndSigtermStopCleanlyWithExitCode130) {
  const std::string arguments = "--seed 9 --no-body-only -k kw.txt -u urls.txt src dst";
  for (const int signal : {SIGINT, SIGTERM}) {
    for (const auto& entry : fs::directory_iterator(temp_ / "dst")) {
      if (entry.path().filename() != Name(kFiles - 1) + ".html") fs::remove(entry.path());
    }
    const pid_t child = Start(arguments);
    ASSERT_GT(child, 0);
    // Held in the middle of the run: some files finished, most not begun.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (FinishedOutputs() < 2 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(::kill(child, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130);

    const std::string err = ReadFile(temp_ / "stderr");
    std::smatch done;
    const std::string last = LastLine(err);
    ASSERT_TRUE(std::regex_match(last, done, std::regex("Cancelled: ([0-9]+) of 60 files converted\\."))) << err;
    const int finished = std::stoi(done[1]);
    EXPECT_GE(finished, 2);
    EXPECT_LT(finished, kFiles - 1);
    EXPECT_EQ(ReadFile(temp_ / "stdout"), "");

    // Exactly the first `finished` outputs, each complete: the same bytes as a run over
    // those files alone with the same seed; no temporary file; the older output intact.
    TempFolder check;
    fs::create_directory(check / "src");
    fs::create_directory(check / "dst");
    fs::copy_file(temp_ / "kw.txt", check / "kw.txt");
    fs::copy_file(temp_ / "urls.txt", check / "urls.txt");
    for (int i = 0; i < finished; ++i) fs::copy_file(temp_ / ("src/" + Name(i) + ".htm"), check / ("src/" + Name(i) + ".htm"));
    ASSERT_EQ(RunCli(check, check.Path(), arguments).exitCode, 0);
    auto expected = Snapshot(check / "dst");
    expected[Name(kFiles - 1) + ".html"] = "older output";
    EXPECT_EQ(Snapshot(temp_ / "dst"), expected) << "signal " << signal;
  }
}

}  // namespace
}  // namespace quillmere
