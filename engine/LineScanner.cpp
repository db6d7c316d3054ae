#include "engine/LineScanner.h"

#include <vector>

#include "engine/Text.h"

namespace quillmere {

void ScanLine(const LineView& line, ScanState& state, SegmentLinker& linker, RandomGenerator& random,
              std::string& out) {
  const std::string_view text = line.text;
  const std::string_view lower = line.lower;

  // The body flag changes at most once per line and holds for the whole line.
  if (state.inBody) {
    if (Pos("</body", lower) != 0) state.inBody = false;
  } else {
    if (Pos("<body", lower) != 0) state.inBody = true;
  }
  const bool eligible = state.inBody || !linker.Job().options.onlyWithinBody;

  std::size_t nextMatch = 0;  // matches before this one end before the current segment
  std::vector<std::uint32_t> found;
  std::string segment;

  const std::size_t end = text.size() + 1;  // 1-based position just past the line
  std::size_t rest = 1;                     // 1-based start of the part not yet cut
  do {
    std::size_t plainStart = rest;  // the plain segment is [plainStart, plainEnd)
    std::size_t plainEnd = rest;
    std::size_t anchorEnd = rest;   // the anchor segment is [plainEnd, anchorEnd)
    if (state.inAnchor) {
      // Inside an anchor opened earlier: copy through its "</a>", or the whole rest.
      const std::size_t close = Pos("</a>", lower, rest);
      if (close != 0) {
        anchorEnd = close + 4;
        state.inAnchor = false;
      } else {
        anchorEnd = end;
      }
    } else {
      // Plain text up to the next "<a" (any tag whose name begins with "a"), then the
      // anchor through its "</a>", or to the end of the line when it stays open.
      const std::size_t open = Pos("<a", lower, rest);
      if (open == 0) {
        plainEnd = anchorEnd = end;
      } else {
        plainEnd = open;
        const std::size_t close = Pos("</a>", lower, open + 1);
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
        segment.assign(plain);
        linker.Link(segment, found, random);
        out += segment;
      }
    } else {
      out += plain;
    }
    out += text.substr(plainEnd - 1, anchorEnd - plainEnd);
  } while (rest < end);
}

std::string ScanLine(std::string_view line, ScanState& state, SegmentLinker& linker,
                     RandomGenerator& random) {
  const std::string lower = LowerAscii(line);
  std::vector<KeywordIndex::Match> matches;
  linker.Index().FindAll(line, matches);
  std::string out;
  ScanLine(LineView{line, lower, matches, 0}, state, linker, random, out);
  return out;
}

}  // namespace quillmere
