#include "JobOptions.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

#include "InputFile.h"
#include "engine/ListLines.h"
#include "engine/base/FilePath.h"
#include "sources/SourceFileList.h"
#include "sources/SourceTree.h"

namespace {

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
  const std::optional<std::size_t> size = ParseMemorySize(text);
  if (!size) {
    throw CLI::ValidationError("--memory-limit must be a size such as 512M, 4G or a number of bytes, not \"" +
                               text + "\"");
  }
  // Below the floor the run could not hold an ordinary page; say so now rather than
  // let the run fail on its first file.
  if (*size < quillmere::kMinimumRunMemory) {
    throw CLI::ValidationError("--memory-limit must be at least " +
                               std::to_string(quillmere::kMinimumRunMemory >> 20) + "M, not \"" + text + "\"");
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

JobOptions::JobOptions(CLI::App& app) : filter_(quillmere::SourceFileList::kDefaultMask) {
  app.add_option("-k,--keywords", keywordFile_, "keyword list, one keyword a line (default: none)");
  app.add_option("-u,--urls", urlFile_, "URL list, one URL a line (default: none)");
  app.add_option("-f,--filter", filter_, "file filter")->capture_default_str();
  app.add_flag("--html,!--no-html", html_, "convert names to .html (default on)");
  app.add_flag("--new-window,!--no-new-window", newWindow_, "target=_blank (default on)");
  app.add_flag("--hide-status,!--no-hide-status", hideStatus_, "status-bar attribute (default on)");
  app.add_flag("--body-only,!--no-body-only", bodyOnly_, "only within the body tag (default on)");
  app.add_flag("--line-breaks,!--no-line-breaks", lineBreaks_, "\"<BR>\" at each line end (default off)");
  app.add_option("--seed", seedText_, "start the generator at state N (0..4294967295) instead of the clock")
      ->type_name("N");
  memoryLimitOption_ =
      app.add_option("--memory-limit", memoryLimitText_, "most memory the run may take")->type_name("SIZE");
  // The folders take the arguments that are no options, in this order. CLI11 checks
  // that they were given only after every option's own checks, and they have none, so
  // where they stand among the options does not matter.
  app.add_option("SOURCE_DIR", sourceDir_, "folder of the files to convert")->required();
  app.add_option("DEST_DIR", destDir_, "folder the converted files go to")->required();
}

void JobOptions::Read(quillmere::ConversionJob& job) const {
  if (!seedText_.empty()) job.seed = ParseSeed(seedText_);
  if (memoryLimitOption_->count() > 0) job.memoryLimit = ParseMemoryLimit(memoryLimitText_);
  if (!keywordFile_.empty()) job.keywords = ReadListFile(keywordFile_);
  if (!urlFile_.empty()) job.urls = ReadListFile(urlFile_);
  job.options.convertToHtml = html_;
  job.options.openInNewWindow = newWindow_;
  job.options.hideStatusLink = hideStatus_;
  job.options.onlyWithinBody = bodyOnly_;
  job.options.insertLineBreaks = lineBreaks_;
}

std::string JobOptions::SourceFolder() const { return Absolute(sourceDir_, quillmere::CurrentFolder()); }

std::string JobOptions::DestinationFolder() const { return Absolute(destDir_, quillmere::CurrentFolder()); }

void JobOptions::ListFiles(quillmere::ConversionJob& job, std::string& doing) const {
  const std::string startFolder = quillmere::CurrentFolder();
  quillmere::SourceFileList list;
  const std::string sourceFolder = Absolute(sourceDir_, startFolder);
  doing = "listing " + sourceFolder;
  // The trailing "/" makes the path a folder even when its last part names a file.
  list.ApplyFolderPath(sourceFolder + "/");
  list.SetMask(filter_);
  job.sourceFolder = list.Folder();
  job.fileNames = list.Names();
  job.destinationFolder = Absolute(destDir_, startFolder);
  // The folder is known to be there; its tree and its other files are read by path.
  if (job.options.recursive || job.options.copyOthers) quillmere::ListJobFiles(job, filter_);
  doing.clear();
}

quillmere::SubfolderFiles JobOptions::LeftInSubfolders(const quillmere::ConversionJob& job) const {
  if (job.options.recursive) return {};
  return quillmere::CountLeftInSubfolders(job.sourceFolder, quillmere::TreeRulesOf(job, filter_));
}

std::optional<std::size_t> ParseMemorySize(std::string_view text) {
  std::size_t shift = 0;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K': case 'k': shift = 10; break;
      case 'M': case 'm': shift = 20; break;
      case 'G': case 'g': shift = 30; break;
      default: break;
    }
    if (shift != 0) text.remove_suffix(1);
  }
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::size_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || stop != text.data() + text.size() || value == 0) return std::nullopt;
  if (value > (std::numeric_limits<std::size_t>::max() >> shift)) return std::nullopt;
  return value << shift;
}
