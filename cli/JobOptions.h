#pragma once
// The job the command line describes, besides its linking mode: the source and
// destination folders, the keyword and URL lists, the file filter, the five switches
// (--html to --line-breaks), the generator's seed and the memory limit. Declared on the
// parser, read into the job once parsed; the source folder is listed when the run starts.

#include <CLI/CLI.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ConversionJob.h"
#include "engine/RunChecks.h"

class JobOptions {
 public:
  // Declares -k, -u, -f, the five switches, --seed, --memory-limit, SOURCE_DIR and
  // DEST_DIR on `app`.
  explicit JobOptions(CLI::App& app);

  // After parsing: sets the seed, memory limit, lists and switches of `job`, reading the
  // list files. Throws CLI::ValidationError for a seed or memory limit that is not one,
  // a memory limit below kMinimumRunMemory, and a list file that cannot be read.
  void Read(quillmere::ConversionJob& job) const;

  // A keyword or URL list was given.
  bool ListsGiven() const { return !keywordFile_.empty() || !urlFile_.empty(); }

  // The file filter: masks separated by ";".
  const std::string& Filter() const { return filter_; }
  // Lists the source folder with `filter` instead (the settings of a suggestion file).
  void UseFilter(const std::string& filter) { filter_ = filter; }

  // SOURCE_DIR and DEST_DIR as absolute paths, taken from the current folder: to be
  // asked before ListFiles, which changes it.
  std::string SourceFolder() const;
  std::string DestinationFolder() const;

  // When the run starts: the files of SOURCE_DIR that the filter takes (of its tree with
  // the job's options.recursive, with the others too with options.copyOthers), and both
  // folders, into `job`. Relative folders are taken from the current folder (which listing
  // changes). `doing` says what is being done while the folder is read, for an error
  // that does not say it. Throws EInOutError.
  void ListFiles(quillmere::ConversionJob& job, std::string& doing) const;

  // Once the files are listed: what the sub-folders of the source hold that a run
  // without --recursive leaves out (nothing with --recursive), for the checks.
  quillmere::SubfolderFiles LeftInSubfolders(const quillmere::ConversionJob& job) const;

 private:
  std::string keywordFile_;
  std::string urlFile_;
  std::string filter_;
  bool html_ = true;
  bool newWindow_ = true;
  bool hideStatus_ = true;
  bool bodyOnly_ = true;
  bool lineBreaks_ = false;
  std::string seedText_;
  std::string memoryLimitText_;
  CLI::Option* memoryLimitOption_;
  std::string sourceDir_;
  std::string destDir_;
};

// A size as --memory-limit takes it: a whole number of bytes, or followed by K, M or G
// (either case) for binary multiples (1024, 1024^2, 1024^3). Unset for anything else:
// an empty text, blanks, signs, fractions, other suffixes, zero, or a size too large.
std::optional<std::size_t> ParseMemorySize(std::string_view text);
