/*
 * Copies anchors and ineligible text unchanged, and hands each eligible plain segment to the
 * linker with the keywords found in it. Counting runs the same cuts without writing anything, so
 * both carry the scan state forward alike. Lines must therefore come in file order.
 */
#include "engine/classic/LineScanner.h"

#include <algorithm>
#include <vector>

#include "engine/base/Heartbeat.h"

namespace quillmere {
void ScanLine(const LineView& line, ScanState& state, SegmentLinker& linker, RandomGenerator& random,
              std::string& out) {
  // Kept between calls to reuse its storage, one per thread so that workers don't share it.
  thread_local std::vector<std::uint32_t> found;
  std::size_t nextMatch = 0;  // matches before this one end before the current segment
  // The linker's heartbeat stands for the line: each segment is its part of it, by bytes.
  Heartbeat* const lineBeat = linker.CurrentHeartbeat();
  Pulse segments(lineBeat, line.text.size());
  const double lineSize = static_cast<double>(std::max<std::size_t>(line.text.size(), 1));
  HeartbeatPart segmentBeat;
  // Runs also when linking throws; otherwise the linker would keep a pointer to the local
  // segmentBeat.
  const struct Restore {
    SegmentLinker& linker;
    Heartbeat* beat;
    ~Restore() { linker.SetHeartbeat(beat); }
  } restore{linker, lineBeat};
  CutLine(
      line, state, linker.Job().options.onlyWithinBody,
      [&](std::string_view plain, std::size_t from, bool eligible) {
        if (plain.empty() || !eligible) {
          out += plain;
          return;
        }
        // The keywords that occur wholly inside this segment.
        const std::size_t to = from + plain.size();
        found.clear();
        // Matches are ordered by end, so one pass serves all segments. For a segment [10, 20), a
        // match [8, 12) is dropped and [12, 20) kept; [18, 23) waits and fails the next segment's
        // start test.
        for (; nextMatch < line.matches.size() && line.matches[nextMatch].end <= to; ++nextMatch) {
          if (line.matches[nextMatch].start >= from) found.push_back(line.matches[nextMatch].keyword);
        }
        if (found.empty()) {
          // The segment still uses up its draws, which keeps the generator in step with
          // CountDrawingSegments.
          linker.PassOver(random);
          out += plain;
        } else {
          if (lineBeat) {
            const std::size_t at = from - line.base;
            segments.At(at);
            segmentBeat = HeartbeatPart(lineBeat, static_cast<double>(at) / lineSize,
                                        static_cast<double>(at + plain.size()) / lineSize);
            linker.SetHeartbeat(&segmentBeat);
          }
          linker.Link(plain, found, random, out);
        }
      },
      [&](std::string_view anchor) { out += anchor; });
}

std::size_t CountDrawingSegments(const LineView& line, ScanState& state, bool onlyWithinBody) {
  std::size_t count = 0;
  // The test must stay the same as ScanLine's, or start states computed from the count would
  // drift.
  CutLine(
      line, state, onlyWithinBody,
      [&](std::string_view plain, std::size_t, bool eligible) { count += eligible && !plain.empty(); },
      [](std::string_view) {});
  return count;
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
