/*
 * Picks the converter for a job's linking mode; a value without its own case also gets
 * ClassicConverter.
 */
#include "engine/ModeConverter.h"

#include "engine/ClassicConverter.h"

namespace quillmere {

std::unique_ptr<ModeConverter> NewModeConverter(const ConversionJob& job, std::uint32_t seed) {
  switch (job.options.mode) {
    case LinkingMode::kClassic:
    default:
      return std::make_unique<ClassicConverter>(job, seed);
  }
}

}  // namespace quillmere
