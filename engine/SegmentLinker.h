#pragma once
// Links the whole keyword list in one plain segment with the same result as running the
// keyword linker for every keyword in list order, each with its own URL draw, but with a
// cost that follows the keywords that occur and the text written rather than the length
// of the list or the keywords times the text.
//
// Keywords that do not occur leave the segment unchanged, so only their draws matter:
// those are skipped over arithmetically. A keyword that occurs only after an earlier one
// was linked must occur in the inserted markup: inside it, or, when it holds "<" or ">",
// across its edges (a link begins with "<" and ends with ">").
//
// A short segment is rewritten keyword by keyword, which is cheapest while the text is
// small. Once the rewrites have cost a few times the text, the rest is done on a piece
// table (engine/PieceTable.h): the markup is inserted by reference and the text written
// out once at the end, each keyword's occurrences are known by where they lie (the text's
// own, found in one pass, and the markup's, found once per URL), and a keyword's turn
// walks the pieces instead of reading and copying the text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ConversionJob.h"
#include "engine/FileContext.h"
#include "engine/KeywordIndex.h"
#include "engine/PieceTable.h"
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

  // The most bytes Link may hold at once: the storage of its rewrite buffers, pieces,
  // occurrences and scratch space and of `out` (old storage included while it moves).
  // Unlimited until set.
  void SetMemoryRoom(std::size_t bytes) { room_ = bytes; }
  // The storage the linker keeps between segments.
  std::size_t HeldBytes() const;

  // The file in hand: Link counts each link it inserts in its Links() and stops with
  // RunCancelled when the run is cancelled. Null (the default): neither.
  void SetContext(FileContext* context) { context_ = context; }
  FileContext* Context() const { return context_; }

  // How much rewriting a segment may cost before the rest of it is done on the piece
  // table: its rewrites may read `timesLength` times its present length plus `slack`
  // bytes. The bytes written are the same either way; tests set (0, 0) to do every
  // segment on the table.
  void SetRewriteLimit(std::size_t timesLength, std::size_t slack) {
    rewritesPerLength_ = timesLength;
    rewriteSlack_ = slack;
  }

  // Advances `random` past the draws of a segment in which no keyword occurs.
  void PassOver(RandomGenerator& random) const {
    random.SetState(jumps_.StateAfter(random.State(), job_.keywords.size()));
  }

 private:
  using Match = KeywordIndex::Match;

  // A link that a keyword's turn on the piece table makes: where its keyword begins, in
  // the text as the turn found it, and the piece holding that byte.
  struct Found {
    std::size_t at;
    std::size_t piece;
    std::size_t pieceStart;
  };
  // The occurrences of the keyword in turn in one source: [first, last) of its matches.
  struct SourceSpan {
    std::uint64_t turn = 0;  // the turn they were looked up for
    const Match* first = nullptr;
    const Match* last = nullptr;
  };

  void Enqueue(std::uint32_t keyword, std::size_t after);
  // Registers link markup as a source of the piece table and finds the keywords in it.
  PieceTable::SourceId AddMarkup(std::string markup);
  // The source holding the opening tag of a link to URL `url` (0 when there are no URLs:
  // an empty address), made on first use.
  PieceTable::SourceId OpeningSource(std::size_t url);

  // One keyword's turn while rewriting: links it in `current`, writing the result into
  // the spare buffer. True when it linked anything; `current` is then the result.
  bool RewriteTurn(std::string_view& current, const std::string& keyword, std::string_view url,
                   std::uint32_t position, std::uint32_t urlIndex);
  // Moves from rewriting to the piece table, with `text` (which stays where it is until
  // the segment is done) as the table's original text.
  void StartPieces(std::string_view text);
  // One keyword's turn on the piece table. True when it linked anything.
  bool PieceTurn(const std::string& keyword, std::uint32_t distinct, PieceTable::SourceId opening,
                 std::uint32_t position, std::uint32_t urlIndex);
  SourceSpan& OccurrencesIn(PieceTable::SourceId source, std::uint32_t distinct);
  // The links of a keyword in the piece table's text, by the rule of InsertKeywordLinks,
  // into found_.
  void FindLinks(std::string_view keyword, std::uint32_t distinct);

  // The room left for growth, besides `own` bytes that the growing storage holds already.
  std::size_t RoomBeside(std::size_t own) const;

  const ConversionJob& job_;
  KeywordIndex index_;
  DrawJumps jumps_;
  std::vector<std::uint32_t> queue_;          // min-heap of list positions still to link
  std::vector<std::uint32_t> queuedInRound_;  // round stamp per list position
  std::uint32_t round_ = 0;
  std::uint64_t turn_ = 0;  // counts piece-table turns, for the spans' stamps

  // The link markup, as sources of the piece table, and the keywords in it.
  PieceTable table_;
  PieceTable::SourceId closingSource_;               // "</a>"
  std::vector<PieceTable::SourceId> openingSource_;  // per URL index; 0: not made yet
  std::vector<std::vector<Match>> markupMatches_;    // per source, by (keyword, start)
  std::vector<std::vector<std::uint32_t>> markupKeywords_;  // per source, each distinct keyword once
  std::size_t markupBytes_ = 0;                      // what these hold
  // The list positions of keywords that hold "<" or ">" (ascending), and per distinct
  // keyword whether it does.
  std::vector<std::uint32_t> crossingPositions_;
  std::vector<bool> crossesEdges_;

  // Rewriting: the segment as rewritten so far lives in one of these.
  std::string firstBuffer_;
  std::string secondBuffer_;
  std::string* spare_ = &firstBuffer_;
  std::vector<std::size_t> markupStarts_;  // the links of the last rewrite, for their records

  // On the piece table.
  std::vector<Match> matches_;      // the original text's occurrences, by (keyword, start)
  std::vector<SourceSpan> spans_;   // per source
  std::vector<Found> found_;
  std::vector<PieceTable::Insertion> insertions_;
  std::string window_;              // text copied out of the pieces

  std::size_t rewritesPerLength_;
  std::size_t rewriteSlack_;
  std::size_t outBytes_ = 0;  // the storage of `out` during Link
  std::size_t room_ = SIZE_MAX;
  FileContext* context_ = nullptr;
};

}  // namespace quillmere
