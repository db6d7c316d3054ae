// quillmere-cli: one conversion run without a window, for scripts, batches and
// benchmarks. It builds the same source file list and job as the window and calls the
// same run.


#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "engine/ConversionJob.h"
#include "engine/ConversionRun.h"
#include "engine/EInOutError.h"
#include "engine/base/FilePath.h"
#include "LinkingModeOptions.h"
#include "PlanOptions.h"
#include "engine/ListLines.h"
#include "engine/run/MemoryBudget.h"
#include "sources/SourceFileList.h"

#include <unistd.h>

#include "CancelOnSignals.h"
#include "InputFile.h"
#include "ProgressLine.h"
#include "engine/RunChecks.h"
#include "engine/RunReport.h"

namespace {

using quillmere::ConversionJob;

constexpr const char* kUsage =
    "Usage: quillmere-cli [OPTIONS] SOURCE_DIR DEST_DIR\n"
    "Links the keywords of a list in every matching file of SOURCE_DIR and writes the\n"
    "results to DEST_DIR.\n"
    "  -k, --keywords FILE   keyword list, one keyword a line (default: none)\n"
    "  -u, --urls FILE       URL list, one URL a line (default: none)\n"
    "  -f, --filter MASKS    file filter (default \"*.htm;*.html;*.txt;*.php\")\n"
    "      --html / --no-html                 convert names to .html (default on)\n"
    "      --new-window / --no-new-window     target=_blank (default on)\n"
    "      --hide-status / --no-hide-status   status-bar attribute (default on)\n"
    "      --body-only / --no-body-only       only within the body tag (default on)\n"
    "      --line-breaks / --no-line-breaks   \"<BR>\" at each line end (default off)\n"
    "      --seed N          start the generator at state N (0..4294967295) instead of the clock\n"
    "      --memory-limit SIZE  most memory the run may take: bytes, or with K, M or G\n"
    "                        (binary multiples; e.g. 512M, 4G); default: half of what is free\n"
    "      --mode MODE       classic (default): every occurrence, line by line, as always;\n"
    "                        clean: only visible text, whole words, within limits (README)\n"
    "  Clean mode only:\n"
    "      --whole-words / --no-whole-words   whole words only (default on)\n"
    "      --ignore-case     ASCII letters match either case (the text keeps its case)\n"
    "      --max-per-keyword N  links per keyword and file (default 1; 0: no limit)\n"
    "      --max-per-url N   links per URL and file (default 0: no limit)\n"
    "      --max-per-file N  links per file (default 0: no limit)\n"
    "      --pair-urls       keyword line i links to URL line i instead of a random URL\n"
    "      --skip-elements LIST  elements whose text is never linked, comma-separated\n"
    "                        (default h1,h2,h3,h4,h5,h6,code,pre,kbd,samp,button,label,\n"
    "                        select,option,nav; \"\" for none)\n"
    "      --nofollow        rel=\"nofollow\" on every link\n"
    "      --no-mark         leave out the data-quillmere marker (--unlink cannot find them)\n"
    "      --unlink          take the marked links of a clean run out again instead of linking\n"
    "      --dry-run         convert everything but write nothing, and print the totals\n"
    "      --report FILE     write what the run did to FILE: JSON when the name ends in\n"
    "                        .json, otherwise CSV with one row per link; \"-\": standard output\n"
    "      --progress / --no-progress         progress line on standard error (default: on\n"
    "                                         when standard error is a terminal)\n"
    "      --no-cache        compile the keyword list anew instead of loading the one kept in\n"
    "                        $XDG_CACHE_HOME/quillmere (default ~/.cache/quillmere)\n"
    "  Splitting a run across processes or machines (README, \"Sites larger than one machine\"):\n"
    "      --write-plan PLAN  write each file's start state to PLAN instead of converting\n"
    "      --plan PLAN       convert from the states in PLAN, without the counting pass\n"
    "      --shard K/N       with --plan: convert only part K of N of its files\n"
    "  -h, --help            usage\n"
    "      --version         version\n"
    "Exit status: 0 done, 1 the run failed, 2 usage error (nothing converted),\n"
    "130 cancelled by Ctrl-C or SIGTERM (finished outputs stay complete).\n";

// The usage above stands for CLI11's generated help, which cannot show "--x / --no-x"
// pairs the way they are meant.
class FixedUsage : public CLI::FormatterBase {
 public:
  std::string make_help(const CLI::App*, std::string, CLI::AppFormatMode) const override { return kUsage; }
};

constexpr int kExitRunFailed = 1;
constexpr int kExitUsage = 2;

constexpr int kExitCancelled = 130;  // as a shell reports a program ended by SIGINT

// Prints the end message and warnings, keeps the progress line (when there is one) and
// feeds the per-link report as files finish.
class PrintingReporter : public quillmere::RunReporter {
 public:
  PrintingReporter(std::ostream& messages, ProgressLine* progress, quillmere::CsvLinkReport* links,
                   bool linksOnStandardOutput)
      : messages_(messages), progress_(progress), links_(links), linksOnStandardOutput_(linksOnStandardOutput) {}

  void ShowMessage(const std::string& message) override {
    if (progress_) progress_->Clear();
    messages_ << message << std::endl;
  }
  void ShowWarning(const std::string& message) override {
    if (progress_) progress_->Clear();
    std::cerr << "quillmere-cli: warning: " << message << std::endl;
  }
  void RunStarted(std::size_t fileCount, std::uint64_t totalBytes) override {
    if (progress_) progress_->RunStarted(fileCount, totalBytes);
  }
  void FileStarted(std::size_t file, std::uint64_t bytes) override {
    if (progress_) progress_->FileStarted(file, bytes);
  }
  void FileProgress(std::size_t file, std::uint64_t bytesRead) override {
    if (progress_) progress_->FileProgress(file, bytesRead);
  }
  void FileFinished(const quillmere::FileTally& file, std::span<const quillmere::LinkRecord> links) override {
    if (links_) {
      // Rows and the progress line may share a terminal.
      if (progress_ && linksOnStandardOutput_) progress_->Clear();
      links_->AddFile(file, links);
    }
    if (progress_) progress_->FileFinished(file.file);
  }

 private:
  std::ostream& messages_;
  ProgressLine* progress_;
  quillmere::CsvLinkReport* links_;
  bool linksOnStandardOutput_;
};

// Lines of a keyword or URL list file, read as bytes.
std::vector<std::string> ReadListFile(const std::string& path) {
  return quillmere::ListLines(ReadInputFile(path, "list"));
}

std::uint32_t ParseSeed(const std::string& text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value > std::numeric_limits<std::uint32_t>::max()) {
    throw CLI::ValidationError("--seed must be a whole number from 0 to 4294967295, not \"" + text + "\"");
  }
  return static_cast<std::uint32_t>(value);
}

std::size_t ParseMemoryLimit(const std::string& text) {
  const std::optional<std::size_t> size = quillmere::ParseMemorySize(text);
  if (!size) {
    throw CLI::ValidationError("--memory-limit must be a size such as 512M, 4G or a number of bytes, not \"" +
                               text + "\"");
  }
  return *size;
}

// `path` as an absolute path, taken relative to the folder the command started in
// (the source list moves the current folder later).
std::string Absolute(const std::string& path, const std::string& startFolder) {
  if (!path.empty() && path[0] == '/') return path;
  return startFolder == "/" ? "/" + path : startFolder + "/" + path;
}

}  // namespace

int main(int argc, char** argv) {
  // Names sort by the user's locale, as in the window.
  std::setlocale(LC_ALL, "");

  CLI::App app{"", "quillmere-cli"};
  app.formatter(std::make_shared<FixedUsage>());
  app.set_help_flag("-h,--help", "usage");
  std::string keywordFile, urlFile, sourceDir, destDir, seedText, memoryLimitText;
  std::string filter = quillmere::SourceFileList::kDefaultMask;
  bool html = true, newWindow = true, hideStatus = true, bodyOnly = true, lineBreaks = false;
  app.add_option("-k,--keywords", keywordFile, "keyword list, one keyword a line (default: none)");
  app.add_option("-u,--urls", urlFile, "URL list, one URL a line (default: none)");
  app.add_option("-f,--filter", filter, "file filter")->capture_default_str();
  app.add_flag("--html,!--no-html", html, "convert names to .html (default on)");
  app.add_flag("--new-window,!--no-new-window", newWindow, "target=_blank (default on)");
  app.add_flag("--hide-status,!--no-hide-status", hideStatus, "status-bar attribute (default on)");
  app.add_flag("--body-only,!--no-body-only", bodyOnly, "only within the body tag (default on)");
  app.add_flag("--line-breaks,!--no-line-breaks", lineBreaks, "\"<BR>\" at each line end (default off)");
  app.add_option("--seed", seedText, "start the generator at state N (0..4294967295) instead of the clock")
      ->type_name("N");
  const CLI::Option* memoryLimit =
      app.add_option("--memory-limit", memoryLimitText, "most memory the run may take")->type_name("SIZE");
  const LinkingModeOptions linkingMode(app);
  bool noCache = false;
  app.add_flag("--no-cache", noCache, "compile the keyword list anew");
  PlanOptions plan(app);
  bool dryRun = false;
  bool showProgress = ::isatty(STDERR_FILENO) == 1;
  std::string reportPath;
  app.add_flag("--dry-run", dryRun, "convert everything but write nothing");
  app.add_option("--report", reportPath, "write what the run did to FILE")->type_name("FILE");
  app.add_flag("--progress,!--no-progress", showProgress, "progress line on standard error");
  app.set_version_flag("--version", std::string("quillmere-cli ") + QUILLMERE_VERSION);
  app.add_option("SOURCE_DIR", sourceDir, "folder of the files to convert")->required();
  app.add_option("DEST_DIR", destDir, "folder the converted files go to")->required();

  ConversionJob job;
  try {
    app.parse(argc, argv);
    if (!seedText.empty()) job.seed = ParseSeed(seedText);
    if (memoryLimit->count() > 0) job.memoryLimit = ParseMemoryLimit(memoryLimitText);
    if (!keywordFile.empty()) job.keywords = ReadListFile(keywordFile);
    if (!urlFile.empty()) job.urls = ReadListFile(urlFile);
    linkingMode.Apply(job.options, !keywordFile.empty() || !urlFile.empty());
    plan.Read();
    if (reportPath.empty() && app.count("--report") > 0) throw CLI::ValidationError("--report needs a file name");
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help or --version
  } catch (const CLI::Error& e) {
    std::cerr << "quillmere-cli: " << e.what() << "\n\n" << app.help();
    return kExitUsage;
  }

  job.options.convertToHtml = html;
  job.options.openInNewWindow = newWindow;
  job.options.hideStatusLink = hideStatus;
  job.options.onlyWithinBody = bodyOnly;
  job.options.insertLineBreaks = lineBreaks;
  if (!noCache) job.matcherCacheFolder = quillmere::DefaultMatcherCacheFolder();

  // From here on, Ctrl-C asks the run to stop; no thread has started yet.
  const std::stop_token stop = CancelOnSignals();

  // The report goes to its file as the run goes, and the end message out of its way.
  std::ofstream reportFile;
  std::ostream* report = nullptr;
  const bool reportToStandardOutput = reportPath == "-";
  const bool jsonReport = reportPath.size() >= 5 && reportPath.compare(reportPath.size() - 5, 5, ".json") == 0;
  if (reportToStandardOutput) {
    report = &std::cout;
  } else if (!reportPath.empty()) {
    reportFile.open(reportPath, std::ios::binary | std::ios::trunc);
    if (!reportFile) {
      const int err = errno;
      std::cerr << "quillmere-cli: cannot write report file " << reportPath << ": " << std::strerror(err) << "\n\n"
                << app.help();
      return kExitUsage;
    }
    report = &reportFile;
  }
  std::optional<quillmere::CsvLinkReport> links;
  if (report && !jsonReport) links.emplace(*report, job);
  std::optional<ProgressLine> progress;
  if (showProgress) progress.emplace(stderr);
  PrintingReporter reporter(reportToStandardOutput ? std::cerr : std::cout, progress ? &*progress : nullptr,
                            links ? &*links : nullptr, reportToStandardOutput);

  quillmere::RunSummary summary;
  int exitCode = 0;
  std::string doing;  // what the program was doing, for an error that does not say it
  try {
    const std::string startFolder = quillmere::CurrentFolder();
    quillmere::SourceFileList list;
    // The trailing "/" makes the path a folder even when its last part names a file.
    doing = "listing " + Absolute(sourceDir, startFolder);
    list.ApplyFolderPath(Absolute(sourceDir, startFolder) + "/");
    list.SetMask(filter);
    doing.clear();
    job.sourceFolder = list.Folder();
    job.fileNames = list.Names();
    job.destinationFolder = Absolute(destDir, startFolder);
    plan.Apply(job);
    if (plan.WritePlanInstead(job)) return 0;
    // Mistakes a user would want to hear about; scripts rely on the run going on.
    for (const quillmere::RunFinding& finding : quillmere::CheckBeforeRun(job, filter)) {
      reporter.ShowWarning(finding.message);
    }
    quillmere::RunControl control;
    control.stop = stop;
    control.dryRun = dryRun;
    control.keepLinks = links.has_value();
    quillmere::ConversionRun(job, reporter, control, summary);
    if (progress) progress->Clear();
    if (summary.end == quillmere::RunSummary::End::kCancelled) {
      std::cerr << "Cancelled: " << summary.files.size() << " of " << summary.fileCount << " files converted."
                << std::endl;
      exitCode = kExitCancelled;
    } else if (dryRun) {
      (reportToStandardOutput ? std::cerr : std::cout)
          << "Dry run: " << quillmere::RunTotalsText(summary) << "; nothing was written." << std::endl;
    }
  } catch (const CLI::ValidationError& e) {
    // A plan that does not fit the run, found once the files are listed.
    std::cerr << "quillmere-cli: " << e.what() << "\n\n" << app.help();
    return kExitUsage;
  } catch (const std::exception& e) {
    // An EInOutError, or (rarely) a failure of the system such as no memory for a thread.
    if (progress) progress->Clear();
    const auto* error = dynamic_cast<const quillmere::EInOutError*>(&e);
    const std::string where = error && !error->Where().empty() ? error->Where() : doing;
    const std::string message = quillmere::WithFullStop(e.what()) + (where.empty() ? "" : " (" + where + ")");
    std::cerr << message << std::endl;
    summary.end = quillmere::RunSummary::End::kFailed;
    summary.failure = message;
    exitCode = kExitRunFailed;
  }
  if (report && jsonReport) quillmere::WriteJsonReport(*report, job, summary);
  if (report && !report->flush()) {
    std::cerr << "quillmere-cli: cannot write report file " << reportPath << std::endl;
    if (exitCode == 0) exitCode = kExitRunFailed;
  }
  return exitCode;
}
