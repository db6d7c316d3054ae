#pragma once
// The command line's choice of which files of the source folder's tree a run takes:
// --recursive, --exclude and --copy-others, declared on the parser and copied into the
// run's options.

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "engine/ConversionOptions.h"

class TreeOptions {
 public:
  // Declares --recursive, --exclude and --copy-others on `app`.
  explicit TreeOptions(CLI::App& app);

  // After parsing: sets the tree settings of `options`. Throws CLI::ValidationError for
  // --exclude without --recursive, and for an empty pattern.
  void Apply(quillmere::ConversionOptions& options) const;

 private:
  bool recursive_ = false;
  std::vector<std::string> excludes_;
  bool copyOthers_ = false;
};
