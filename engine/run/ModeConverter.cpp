#include "engine/run/ModeConverter.h"

#include "engine/classic/ClassicConverter.h"
#include "engine/clean/ChosenLinksConverter.h"
#include "engine/clean/CleanConverter.h"
#include "engine/keywords/MatcherCache.h"
#include "engine/clean/UnlinkConverter.h"

namespace quillmere {

std::unique_ptr<ModeConverter> NewModeConverter(const ConversionJob& job, std::uint32_t seed,
                                                const std::string& batch) {
  // The keyword index compiles the list (or loads it) while the converter is built.
  const MatcherCacheScope cache(job.matcherCacheFolder);
  switch (job.options.mode) {
    case LinkingMode::kClean:
      if (job.chosenLinks) return std::make_unique<ChosenLinksConverter>(job, batch);
      return std::make_unique<CleanConverter>(job, seed, batch);
    case LinkingMode::kUnlink:
      return std::make_unique<UnlinkConverter>(job);
    case LinkingMode::kClassic:
      break;
  }
  return std::make_unique<ClassicConverter>(job, seed);
}

}  // namespace quillmere
