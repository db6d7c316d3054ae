/*
 * Makes batch ids from a start time and a seed, and checks the form of ids; a made id uses only
 * characters the check accepts.
 */
#include "engine/BatchId.h"

#include <cstdio>

namespace quillmere {

std::string MakeBatchId(std::time_t time, std::uint32_t seed) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 print as 202612.
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ-s%u", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<unsigned>(seed));
  return text;
}

bool IsBatchId(std::string_view id) {
  // The length is counted in bytes, and 64 is still accepted.
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '_' || c == '.' || c == ':';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace quillmere
