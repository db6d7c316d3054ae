#pragma once
// Turns one input line into one output line: tracks <body> and open anchors across the
// lines of a file, cuts the line into plain segments (which get links) and anchor
// segments (copied unchanged), and links the keyword list in each eligible plain segment.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "engine/keywords/KeywordIndex.h"
#include "engine/keywords/RandomGenerator.h"
#include "engine/classic/SegmentLinker.h"
#include "engine/classic/TagFinder.h"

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

namespace detail {

// The line's tags of one kind, met in the order of a search position that only grows.
class TagCursor {
 public:
  TagCursor(std::span<const Tag> tags, Tag::Kind kind, std::size_t base)
      : tags_(tags), kind_(kind), base_(base) {}

  // 1-based position in the line of the first tag of this kind at or after the 1-based
  // position `from`, or 0 when there is none (as a search for its text would answer).
  std::size_t From(std::size_t from) {
    for (; next_ < tags_.size(); ++next_) {
      const Tag& tag = tags_[next_];
      if (tag.kind == kind_ && tag.at - base_ + 1 >= from) return tag.at - base_ + 1;
    }
    return 0;
  }

 private:
  std::span<const Tag> tags_;
  Tag::Kind kind_;
  std::size_t base_;
  std::size_t next_ = 0;
};

inline bool HasTag(std::span<const Tag> tags, Tag::Kind kind) {
  for (const Tag& tag : tags) {
    if (tag.kind == kind) return true;
  }
  return false;
}

}  // namespace detail

// Cuts `line` into segments and updates `state`. Calls, in line order,
// onPlain(text, from, eligible) for each plain segment (possibly empty; `from` is its
// offset counted like the line's `base`, `eligible` whether links may go there) and
// onAnchor(text) for each anchor segment.
template <typename OnPlain, typename OnAnchor>
void CutLine(const LineView& line, ScanState& state, bool onlyWithinBody, OnPlain&& onPlain,
             OnAnchor&& onAnchor) {
  const std::string_view text = line.text;

  // The body flag changes at most once per line and holds for the whole line.
  if (state.inBody) {
    if (detail::HasTag(line.tags, Tag::kCloseBody)) state.inBody = false;
  } else {
    if (detail::HasTag(line.tags, Tag::kOpenBody)) state.inBody = true;
  }
  const bool eligible = state.inBody || !onlyWithinBody;

  // Positions below are 1-based in the line. Every search for "<a" or "</a>" starts at
  // or after the previous one, so each kind of tag is walked once.
  detail::TagCursor opens(line.tags, Tag::kOpenAnchor, line.base);
  detail::TagCursor closes(line.tags, Tag::kCloseAnchor, line.base);
  const std::size_t end = text.size() + 1;  // just past the line
  std::size_t rest = 1;                     // start of the text not yet cut
  do {
    const std::size_t plainStart = rest;  // the plain segment is [plainStart, plainEnd)
    std::size_t plainEnd = rest;
    std::size_t anchorEnd = rest;         // the anchor segment is [plainEnd, anchorEnd)
    if (state.inAnchor) {
      // Inside an anchor opened earlier: copy through its "</a>", or the whole rest.
      const std::size_t close = closes.From(rest);
      if (close != 0) {
        anchorEnd = close + 4;
        state.inAnchor = false;
      } else {
        anchorEnd = end;
      }
    } else {
      // Plain text up to the next "<a" (any tag whose name begins with "a"), then the
      // anchor through its "</a>", or to the end of the line when it stays open.
      const std::size_t open = opens.From(rest);
      if (open == 0) {
        plainEnd = anchorEnd = end;
      } else {
        plainEnd = open;
        const std::size_t close = closes.From(open + 1);
        if (close != 0) {
          anchorEnd = close + 4;
        } else {
          anchorEnd = end;
          state.inAnchor = true;
        }
      }
    }
    rest = anchorEnd;
    onPlain(text.substr(plainStart - 1, plainEnd - plainStart), line.base + plainStart - 1, eligible);
    onAnchor(text.substr(plainEnd - 1, anchorEnd - plainEnd));
  } while (rest < end);
}

// The number of segments of `line` that draw URLs (eligible and not empty); updates
// `state` as scanning the line would.
std::size_t CountDrawingSegments(const LineView& line, ScanState& state, bool onlyWithinBody);

// Appends the output of `line` (no line end, no "<BR>") to `out` and updates `state`.
void ScanLine(const LineView& line, ScanState& state, SegmentLinker& linker, RandomGenerator& random,
              std::string& out);

// The same for a bare line, finding its keywords itself.
std::string ScanLine(std::string_view line, ScanState& state, SegmentLinker& linker,
                     RandomGenerator& random);

}  // namespace quillmere
