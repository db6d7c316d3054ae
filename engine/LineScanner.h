#pragma once
// Turns one input line into one output line: tracks <body> and open anchors across the
// lines of a file, cuts the line into plain segments (which get links) and anchor
// segments (copied unchanged), and links the keyword list in each eligible plain segment.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "engine/KeywordIndex.h"
#include "engine/RandomGenerator.h"
#include "engine/SegmentLinker.h"
#include "engine/TagFinder.h"

namespace quillmere {

// Per-file state, both flags false when a file is opened.
struct ScanState {
  bool inBody = false;    // a line held "<body" and no later line "</body" yet
  bool inAnchor = false;  // an "<a" was opened and its "</a>" not found yet
};

// A line with what is already known about it.
struct LineView {
  std::string_view text;  // the line as read, without its line end
  // Its tags, in order, and the keyword occurrences ending inside it, ordered by end.
  // Offsets count from `base` (the line starts at offset `base`); occurrences that
  // begin before the line are allowed and ignored.
  std::span<const Tag> tags;
  std::span<const KeywordIndex::Match> matches;
  std::size_t base = 0;
};

// Appends the output of `line` (no line end, no "<BR>") to `out` and updates `state`.
void ScanLine(const LineView& line, ScanState& state, SegmentLinker& linker, RandomGenerator& random,
              std::string& out);

// The same for a bare line, finding its keywords itself.
std::string ScanLine(std::string_view line, ScanState& state, SegmentLinker& linker,
                     RandomGenerator& random);

}  // namespace quillmere
