#pragma once
// The straightforward conversion: every keyword is searched in every eligible plain
// segment, one after the other, drawing one URL per keyword. Its cost grows with
// keywords x text, but each step can be checked by eye against the rules; the engine's
// fast path must give the same bytes for the same seed.

#include <string>
#include <string_view>

#include "engine/ConversionJob.h"
#include "engine/keywords/RandomGenerator.h"

namespace quillmere::reference {

// What one line leaves for the next.
struct ScanState {
  bool inBody = false;    // a line held "<body" and no later line "</body" yet
  bool inAnchor = false;  // an "<a" was opened and its "</a>" not found yet
};

// Links every keyword of the job, in list order, drawing one URL per keyword.
void LinkKeywords(std::string& segment, const ConversionJob& job, RandomGenerator& random);

// One line in, one line out (no line end), with `state` carried from line to line.
std::string ScanLine(std::string_view line, ScanState& state, const ConversionJob& job,
                     RandomGenerator& random);

// A whole file's content in, its output text out: nothing from the first 0x1A on, lines
// ending at LF with every CR dropped, each written with CR LF.
std::string ConvertText(std::string_view input, const ConversionJob& job, RandomGenerator& random);

}  // namespace quillmere::reference
