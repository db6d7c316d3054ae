#include "engine/LineScanner.h"

#include <vector>

namespace quillmere {
namespace {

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

bool HasTag(std::span<const Tag> tags, Tag::Kind kind) {
  for (const Tag& tag : tags) {
    if (tag.kind == kind) return true;
  }
  return false;
}

}  // namespace

void ScanLine(const LineView& line, ScanState& state, SegmentLinker& linker, RandomGenerator& random,
              std::string& out) {
  const std::string_view text = line.text;

  // The body flag changes at most once per line and holds for the whole line.
  if (state.inBody) {
    if (HasTag(line.tags, Tag::kCloseBody)) state.inBody = false;
  } else {
    if (HasTag(line.tags, Tag::kOpenBody)) state.inBody = true;
  }
  const bool eligible = state.inBody || !linker.Job().options.onlyWithinBody;

  // Positions below are 1-based in the line. Every search for "<a" or "</a>" starts at
  // or after the previous one, so each kind of tag is walked once.
  TagCursor opens(line.tags, Tag::kOpenAnchor, line.base);
  TagCursor closes(line.tags, Tag::kCloseAnchor, line.base);
  std::size_t nextMatch = 0;  // matches before this one end before the current segment
  thread_local std::vector<std::uint32_t> found;

  const std::size_t end = text.size() + 1;  // just past the line
  std::size_t rest = 1;                     // start of the part not yet cut
  do {
    std::size_t plainStart = rest;  // the plain segment is [plainStart, plainEnd)
    std::size_t plainEnd = rest;
    std::size_t anchorEnd = rest;   // the anchor segment is [plainEnd, anchorEnd)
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

    const std::string_view plain = text.substr(plainStart - 1, plainEnd - plainStart);
    if (!plain.empty() && eligible) {
      // The keywords that occur wholly inside this segment.
      const std::size_t from = line.base + plainStart - 1;
      const std::size_t to = line.base + plainEnd - 1;
      found.clear();
      for (; nextMatch < line.matches.size() && line.matches[nextMatch].end <= to; ++nextMatch) {
        if (line.matches[nextMatch].start >= from) found.push_back(line.matches[nextMatch].keyword);
      }
      if (found.empty()) {
        linker.PassOver(random);
        out += plain;
      } else {
        linker.Link(plain, found, random, out);
      }
    } else {
      out += plain;
    }
    out += text.substr(plainEnd - 1, anchorEnd - plainEnd);
  } while (rest < end);
}

std::string ScanLine(std::string_view line, ScanState& state, SegmentLinker& linker,
                     RandomGenerator& random) {
  std::vector<Tag> tags;
  FindTags(line, tags);
  std::vector<KeywordIndex::Match> matches;
  linker.Index().FindAll(line, matches);
  std::string out;
  ScanLine(LineView{line, tags, matches, 0}, state, linker, random, out);
  return out;
}

}  // namespace quillmere
