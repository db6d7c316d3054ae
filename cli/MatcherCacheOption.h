#pragma once
// Compiled keyword lists kept between runs (engine/keywords/MatcherCache): a run loads
// the one kept for its list from the user's cache folder instead of compiling it, unless
// --no-cache says to compile it anew.

#include <CLI/CLI.hpp>

#include "engine/ConversionJob.h"

class MatcherCacheOption {
 public:
  // Declares --no-cache on `app`.
  explicit MatcherCacheOption(CLI::App& app);

  // After parsing: sets the cache folder of `job`, or none with --no-cache.
  void Apply(quillmere::ConversionJob& job) const;

 private:
  bool noCache_ = false;
};
