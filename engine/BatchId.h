#pragma once
// The batch id a clean run stamps on every link and line break it inserts
// (data-quillmere="ID"), so that one run's links can be taken out alone later.
//
// A run makes it from its start time (UTC, to the second) and its seed:
// "YYYYMMDDTHHMMSSZ-sSEED", such as "20261216T151000Z-s12345". A job may give its own;
// any id of 1 to 64 bytes, each a letter, digit, "-", "_", "." or ":", is taken.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace quillmere {

// The id of a run started at `time` (seconds since 1970, UTC) with `seed`.
std::string MakeBatchId(std::time_t time, std::uint32_t seed);

// Whether `id` may be a batch id (see above).
bool IsBatchId(std::string_view id);

}  // namespace quillmere
