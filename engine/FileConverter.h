#pragma once
// Converts the content of one file, a run of whole lines at a time, into output text:
// every line scanned and linked, then "<BR>" when asked for, then CR LF.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/KeywordIndex.h"
#include "engine/LineScanner.h"
#include "engine/RandomGenerator.h"
#include "engine/SegmentLinker.h"

namespace quillmere {

class FileConverter {
 public:
  explicit FileConverter(SegmentLinker& linker) : linker_(linker) {}

  // Starts a new file: both scan flags false.
  void BeginFile() { state_ = ScanState{}; }

  // Appends the output of the lines in `chunk` to `out`. Each line ends with LF except a
  // last one at the end of the input; `chunk` holds no 0x1A.
  void ConvertLines(std::string_view chunk, RandomGenerator& random, std::string& out);

  // How many segments of the lines in `chunk` draw URLs (each draws once per keyword of
  // the list), carrying the scan state from chunk to chunk as ConvertLines does. Cheap:
  // no keyword is searched.
  std::uint64_t CountDrawingSegments(std::string_view chunk);

 private:
  // Calls onLine(LineView) for each line of `chunk`, with its tags and, when asked for,
  // its keyword occurrences.
  template <typename OnLine>
  void VisitLines(std::string_view chunk, bool findKeywords, OnLine&& onLine);
  void ConvertLine(const LineView& line, RandomGenerator& random, std::string& out);

  SegmentLinker& linker_;
  ScanState state_;
  std::vector<Tag> tags_;
  std::vector<KeywordIndex::Match> matches_;
  std::string strippedLine_;
  std::vector<Tag> strippedTags_;
  std::vector<KeywordIndex::Match> strippedMatches_;
};

// The whole output text of a file's content (which may hold a 0x1A and lone CRs).
std::string ConvertText(std::string_view input, SegmentLinker& linker, RandomGenerator& random);

}  // namespace quillmere
