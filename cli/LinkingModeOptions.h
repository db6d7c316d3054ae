#pragma once
// The command line's choice of linking mode and the clean mode's settings: declared on
// the parser, then checked and copied into the run's options.

#include <CLI/CLI.hpp>

#include <string>

#include "engine/ConversionOptions.h"

class LinkingModeOptions {
 public:
  // Declares --mode, --unlink and the clean-mode settings on `app`.
  explicit LinkingModeOptions(CLI::App& app);

  // After parsing: sets the mode and the clean settings in `options`, reading the stop
  // words file. Throws CLI::ValidationError for clean settings without clean mode, for
  // settings of --link-pages without it, for a stop words file that cannot be read, and
  // for --unlink with a mode or lists of keywords or URLs (which it does not use).
  void Apply(quillmere::ConversionOptions& options, bool listsGiven) const;

 private:
  std::string mode_ = "classic";
  bool wholeWords_ = true;
  bool ignoreCase_ = false;
  std::size_t maxPerKeyword_ = 1;
  std::size_t maxPerUrl_ = 0;
  std::size_t maxPerFile_ = 0;
  bool pairUrls_ = false;
  std::string skipElements_;
  bool noFollow_ = false;
  bool noMark_ = false;
  bool variants_ = false;
  std::string plurals_;
  bool linkPages_ = false;
  std::string ambiguous_ = "skip";
  std::size_t minNameLength_ = 4;
  std::string stopWordsFile_;
  std::size_t maxLinksToPage_ = 0;
  std::string mdLinkExt_ = "md";
  bool unlink_ = false;
  bool markdown_ = false;
  CLI::Option* modeOption_;
  CLI::Option* unlinkOption_;
  CLI::Option* markdownOption_;
  std::vector<CLI::Option*> cleanOptions_;
  std::vector<CLI::Option*> pageOptions_;  // settings of --link-pages
};
