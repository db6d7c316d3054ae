#include "engine/run/ModeConverter.h"

#include "engine/classic/ClassicConverter.h"
#include "engine/clean/ChosenLinksConverter.h"
#include "engine/clean/CleanConverter.h"
#include "engine/keywords/MatcherCache.h"
#include "engine/markdown/MarkdownFormat.h"
#include "engine/clean/UnlinkConverter.h"

namespace quillmere {

std::unique_ptr<ModeConverter> NewModeConverter(const ConversionJob& job, std::uint32_t seed,
                                                const std::string& batch) {
  // The keyword index compiles the list (or loads it) while the converter is built.
  const MatcherCacheScope cache(job.matcherCacheFolder);
  // The clean modes read each file in its format: Markdown by name or for every file.
  const PageFormats formats(&MarkdownPageFormat(), job.options.markdown);
  switch (job.options.mode) {
    case LinkingMode::kClean:
      if (job.chosenLinks) return std::make_unique<ChosenLinksConverter>(job, batch, formats);
      return std::make_unique<CleanConverter>(job, seed, batch, formats);
    case LinkingMode::kUnlink:
      return std::make_unique<UnlinkConverter>(job, formats);
    case LinkingMode::kClassic:
      break;
  }
  return std::make_unique<ClassicConverter>(job, seed);
}

}  // namespace quillmere
