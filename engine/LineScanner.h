#pragma once
// Turns one input line into one output line: tracks <body> and open anchors across the
// lines of a file, cuts the line into plain segments (which get links) and anchor
// segments (copied unchanged), and links every keyword in each eligible plain segment.

#include <string>
#include <string_view>

#include "engine/ConversionJob.h"
#include "engine/RandomGenerator.h"

namespace quillmere {

// Per-file state, both flags false when a file is opened.
struct ScanState {
  bool inBody = false;    // a line held "<body" and no later line "</body" yet
  bool inAnchor = false;  // an "<a" was opened and its "</a>" not found yet
};

// Links every keyword of the job, in list order, in one plain segment, drawing one URL per
// keyword whether or not it occurs. An empty segment is left alone and draws nothing.
void LinkKeywords(std::string& segment, const ConversionJob& job, RandomGenerator& random);

// The output text of `line` (no line end, no "<BR>"); updates `state`.
std::string ScanLine(std::string_view line, ScanState& state, const ConversionJob& job,
                     RandomGenerator& random);

}  // namespace quillmere
