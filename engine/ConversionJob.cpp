#include "engine/ConversionJob.h"

#include <cstdlib>

namespace quillmere {

std::string DefaultMatcherCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/quillmere";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/quillmere";
  return {};
}

}  // namespace quillmere
