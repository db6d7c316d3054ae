#pragma once
// Random jobs for the property tests: classic jobs for the tests that hold the engine to
// the straightforward one (a few keywords and URLs drawn from the caller's pools, and
// every markup option at random), and clean-mode options with every setting at random.

#include <cstddef>
#include <random>
#include <span>
#include <string>

#include "engine/ConversionJob.h"
#include "engine/ConversionOptions.h"

namespace quillmere::support {

inline const std::string& Pick(std::mt19937& rng, std::span<const std::string> items) {
  return items[rng() % items.size()];
}

inline ConversionJob RandomClassicJob(std::mt19937& rng, std::span<const std::string> keywordPool,
                                      std::span<const std::string> urlPool) {
  ConversionJob job;
  const int keywords = static_cast<int>(rng() % 9);
  for (int i = 0; i < keywords; ++i) job.keywords.push_back(Pick(rng, keywordPool));
  const int urls = static_cast<int>(rng() % 4);
  for (int i = 0; i < urls; ++i) job.urls.push_back(Pick(rng, urlPool));
  job.options.hideStatusLink = rng() % 2;
  job.options.openInNewWindow = rng() % 2;
  job.options.onlyWithinBody = rng() % 2;
  job.options.insertLineBreaks = rng() % 2;
  return job;
}

// Clean-mode options with every setting a page's links depend on drawn at random, the
// limits small so that they bite. One maker for every test, so that a setting added here
// reaches all of them; a test that needs a setting fixed sets it after the call.
inline ConversionOptions RandomCleanOptions(std::mt19937& rng) {
  auto coin = [&] { return std::uniform_int_distribution<int>(0, 1)(rng) == 1; };
  auto small = [&] { return static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 3)(rng)); };
  ConversionOptions options;
  options.mode = LinkingMode::kClean;
  options.convertToHtml = coin();
  options.openInNewWindow = coin();
  options.hideStatusLink = coin();
  options.onlyWithinBody = coin();
  options.insertLineBreaks = coin();
  options.wholeWords = coin();
  options.ignoreCase = coin();
  options.maxPerKeyword = small();
  options.maxPerUrl = small();
  options.maxPerFile = small();
  options.pairUrls = coin();
  options.noFollow = coin();
  options.variants = coin();
  if (coin()) options.plurals = "en";
  if (coin()) options.skippedElements = {"p", "b", "li"};
  return options;
}

}  // namespace quillmere::support
