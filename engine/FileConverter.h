#pragma once
// Converts the content of one file, a run of whole lines at a time, into output text:
// every line scanned and linked, then "<BR>" when asked for, then CR LF.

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

 private:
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
