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
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "engine/ConversionJob.h"
#include "engine/ConversionRun.h"
#include "engine/EInOutError.h"
#include "engine/FilePath.h"
#include "LinkingModeOptions.h"
#include "engine/ListLines.h"
#include "engine/MemoryBudget.h"
#include "sources/SourceFileList.h"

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
    "  -h, --help            usage\n"
    "      --version         version\n"
    "Exit status: 0 done, 1 the run failed, 2 usage error (nothing converted).\n";

// The usage above stands for CLI11's generated help, which cannot show "--x / --no-x"
// pairs the way they are meant.
class FixedUsage : public CLI::FormatterBase {
 public:
  std::string make_help(const CLI::App*, std::string, CLI::AppFormatMode) const override { return kUsage; }
};

constexpr int kExitRunFailed = 1;
constexpr int kExitUsage = 2;

class PrintingReporter : public quillmere::RunReporter {
 public:
  void ShowMessage(const std::string& message) override { std::cout << message << std::endl; }
  void ShowWarning(const std::string& message) override {
    std::cerr << "quillmere-cli: warning: " << message << std::endl;
  }
};

// Lines of a keyword or URL list file, read as bytes.
std::vector<std::string> ReadListFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    const int err = errno;
    throw CLI::ValidationError("cannot read list file " + path + ": " + std::strerror(err));
  }
  return quillmere::ListLines(text);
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

  try {
    const std::string startFolder = quillmere::CurrentFolder();
    quillmere::SourceFileList list;
    // The trailing "/" makes the path a folder even when its last part names a file.
    list.ApplyFolderPath(Absolute(sourceDir, startFolder) + "/");
    list.SetMask(filter);
    job.sourceFolder = list.Folder();
    job.fileNames = list.Names();
    job.destinationFolder = Absolute(destDir, startFolder);
    PrintingReporter reporter;
    quillmere::ConversionRun(job, reporter);
  } catch (const std::exception& e) {
    // An EInOutError, or (rarely) a failure of the system such as no memory for a thread.
    std::cerr << quillmere::WithFullStop(e.what()) << std::endl;
    return kExitRunFailed;
  }
  return 0;
}
