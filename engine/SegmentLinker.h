#pragma once
// Links the whole keyword list in one plain segment with the same result as running the
// keyword linker for every keyword in list order, each with its own URL draw, but with a
// cost that follows the keywords that occur rather than the length of the list.
//
// Keywords that do not occur leave the segment unchanged, so only their draws matter:
// those are skipped over arithmetically. A keyword that occurs only after an earlier one
// was linked must overlap the inserted markup. When no keyword holds "<" or ">", none can
// cross a link's edge (a link starts with "<" and ends with ">"), so the candidates are
// the keywords inside the link itself, known once per keyword and URL; otherwise the
// neighbourhood of each new link is searched again.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ConversionJob.h"
#include "engine/FileContext.h"
#include "engine/KeywordIndex.h"
#include "engine/RandomGenerator.h"

namespace quillmere {

class SegmentLinker {
 public:
  // Prepares the job's keyword list; the job must outlive the linker. A copy shares the
  // prepared list and can work on another thread.
  explicit SegmentLinker(const ConversionJob& job);

  const ConversionJob& Job() const { return job_; }
  const KeywordIndex& Index() const { return index_; }

  // Links `segment` (non-empty) given the distinct keywords that occur in it (any order,
  // repeats allowed), appends the linked text to `out`, and advances `random` past one
  // draw per keyword of the list. Throws std::bad_alloc rather than hold more than the
  // memory room (below) while doing so; `out` may then hold part of the segment.
  void Link(std::string_view segment, std::span<const std::uint32_t> found, RandomGenerator& random,
            std::string& out);

  // The most bytes Link may hold at once: the storage of its rewrite buffers and of `out`
  // (old storage included while it moves). Unlimited until set.
  void SetMemoryRoom(std::size_t bytes) { room_ = bytes; }
  // The storage the linker keeps between segments.
  std::size_t HeldBytes() const {
    return firstBuffer_.capacity() + secondBuffer_.capacity() + markupStarts_.capacity() * sizeof(std::size_t) +
           matches_.capacity() * sizeof(KeywordIndex::Match);
  }

  // The file in hand: Link counts each link it inserts in its Links() and stops with
  // RunCancelled when the run is cancelled. Null (the default): neither.
  void SetContext(FileContext* context) { context_ = context; }
  FileContext* Context() const { return context_; }

  // Advances `random` past the draws of a segment in which no keyword occurs.
  void PassOver(RandomGenerator& random) const {
    random.SetState(jumps_.StateAfter(random.State(), job_.keywords.size()));
  }

 private:
  void Enqueue(std::uint32_t keyword, std::size_t after);
  // Tells the context about the links just inserted into `before` (markupStarts_).
  void CountLinks(std::uint32_t position, std::uint32_t url, std::string_view before, std::string_view urlText);
  void RescanAroundLinks(std::string_view segment, std::size_t markupLength, std::size_t after,
                         std::size_t outBytes);
  // The distinct keywords that occur in `text`, each once.
  std::vector<std::uint32_t> KeywordsIn(std::string_view text);
  const std::vector<std::uint32_t>& KeywordsInKeyword(std::uint32_t distinct);

  const ConversionJob& job_;
  KeywordIndex index_;
  DrawJumps jumps_;
  std::vector<std::uint32_t> queue_;          // min-heap of list positions still to link
  std::vector<std::uint32_t> queuedInRound_;  // round stamp per list position
  std::uint32_t round_ = 0;
  std::vector<std::size_t> markupStarts_;
  std::vector<KeywordIndex::Match> matches_;
  // Set when no keyword holds "<" or ">". A link is then "<a ... href=URL>", the keyword
  // and "</a>", and a keyword found in it lies wholly inside one of the three parts.
  bool linksAreSealed_ = false;
  std::vector<std::vector<std::uint32_t>> inUrlPart_;      // per URL index; the last: no URL
  std::vector<std::vector<std::uint32_t>> inKeyword_;      // per distinct keyword, on demand
  std::vector<bool> inKeywordKnown_;
  std::vector<std::uint32_t> inClosingTag_;
  std::string firstBuffer_;   // the segment as rewritten so far lives in one of these
  std::string secondBuffer_;
  std::size_t room_ = SIZE_MAX;
  FileContext* context_ = nullptr;
};

}  // namespace quillmere
