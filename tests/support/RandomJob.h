#pragma once
// Random classic jobs for the tests that hold the engine to the straightforward one: a
// few keywords and URLs drawn from the caller's pools, and every markup option at random.

#include <random>
#include <span>
#include <string>

#include "engine/ConversionJob.h"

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

}  // namespace quillmere::support
