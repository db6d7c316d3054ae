#pragma once
// Converts the content of one file, a run of whole lines at a time, into output text:
// every line scanned and linked, then "<BR>" when asked for, then CR LF.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Heartbeat.h"
#include "engine/classic/LinkEvents.h"
#include "engine/keywords/KeywordIndex.h"
#include "engine/classic/LineScanner.h"
#include "engine/keywords/RandomGenerator.h"
#include "engine/classic/SegmentLinker.h"

namespace quillmere {

class FileConverter {
 public:
  explicit FileConverter(SegmentLinker& linker) : linker_(linker) {}

  // Starts a new file: both scan flags false.
  void BeginFile() { state_ = ScanState{}; }

  // Who hears where each line begins and, through the linker, of each link. Null (the
  // default): nobody.
  void SetEvents(LinkEvents* events) {
    events_ = events;
    linker_.SetEvents(events);
  }

  // Who hears how far ConvertLines has come in its chunk, and may stop it by throwing:
  // beats come between lines and, through the linker, inside a long segment. Null (the
  // default): nobody.
  void SetHeartbeat(Heartbeat* heart) { heart_ = heart; }

  // The most bytes converting a chunk may hold besides the chunk itself: what the scan
  // finds in it (tags, keyword occurrences), the linker's buffers and the output text.
  // ConvertLines and CountDrawingSegments throw std::bad_alloc rather than pass it.
  // Unlimited until set.
  void SetMemoryRoom(std::size_t bytes) { room_ = bytes; }
  // The storage it keeps between chunks, its linker's included.
  std::size_t HeldBytes() const;

  // Appends the output of the lines in `chunk` to `out`. Each line ends with LF except a
  // last one at the end of the input; `chunk` holds no 0x1A. `drain`, when given, is
  // called with `out` after every line and may take its bytes away (write them out), so
  // that a chunk whose links make its output many times its size is never held whole.
  void ConvertLines(std::string_view chunk, RandomGenerator& random, std::string& out,
                    const std::function<void(std::string&)>& drain = {});

  // How many segments of the lines in `chunk` draw URLs (each draws once per keyword of
  // the list), carrying the scan state from chunk to chunk as ConvertLines does. Cheap:
  // no keyword is searched.
  std::uint64_t CountDrawingSegments(std::string_view chunk);

 private:
  // Calls onLine(LineView, room) for each line of `chunk`, with its tags and, when asked
  // for, its keyword occurrences, and the memory room left for converting it.
  template <typename OnLine>
  void VisitLines(std::string_view chunk, bool findKeywords, const std::string* out, OnLine&& onLine);
  void ConvertLine(const LineView& line, RandomGenerator& random, std::string& out, std::size_t room);
  // Finds the tags and, when asked for, the keyword occurrences of `text` within `room`,
  // beating (when `heart` is given) as the keyword scan goes.
  void Scan(std::string_view text, bool findKeywords, std::vector<Tag>& tags,
            std::vector<KeywordIndex::Match>& matches, std::size_t room, Heartbeat* heart);

  SegmentLinker& linker_;
  LinkEvents* events_ = nullptr;
  Heartbeat* heart_ = nullptr;
  ScanState state_;
  std::vector<Tag> tags_;
  std::vector<KeywordIndex::Match> matches_;
  std::string strippedLine_;
  std::vector<Tag> strippedTags_;
  std::vector<KeywordIndex::Match> strippedMatches_;
  std::size_t room_ = SIZE_MAX;
};

// The whole output text of a file's content (which may hold a 0x1A and lone CRs).
std::string ConvertText(std::string_view input, SegmentLinker& linker, RandomGenerator& random);

}  // namespace quillmere
