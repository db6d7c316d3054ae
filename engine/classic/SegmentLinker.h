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
// A segment is first rewritten keyword by keyword, which is cheapest while the text is
// short or each keyword grows it. Once the rewrites have read several times the text, or
// a long text meets keywords found in no markup well ahead of those found in it, the
// segment moves to a piece table (engine/classic/PieceTable.h): its own bytes and the markup,
// inserted by reference and written out once at the end. The move replays the links made
// so far onto the segment as it came, so the text's own occurrences are those of the
// segment (found by searching it, or by one pass of the matcher once that is cheaper) and
// the markup's are known once per URL. A keyword that occurs in no markup present then
// visits only its own occurrences; one that does walks the pieces; neither reads or
// copies the text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ConversionJob.h"
#include "engine/base/Heartbeat.h"
#include "engine/classic/LinkEvents.h"
#include "engine/keywords/KeywordIndex.h"
#include "engine/classic/PieceTable.h"
#include "engine/keywords/RandomGenerator.h"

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

  // Who hears of each link Link inserts, and may stop it between keywords. Null (the
  // default): nobody.
  void SetEvents(LinkEvents* events) { events_ = events; }

  // Who hears how far Link has come in a long segment (from one keyword's turn to the
  // next and inside each), and may stop it by throwing. Null (the default): nobody.
  void SetHeartbeat(Heartbeat* heart) { heart_ = heart; }
  Heartbeat* CurrentHeartbeat() const { return heart_; }

  // How much rewriting a segment may cost before it moves to the piece table: its
  // rewrites may read `timesLength` times its present length plus `slack` bytes. The
  // bytes written are the same either way; tests set (0, 0) to put every segment on the
  // table at once.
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
    PieceTable::Place place;
  };
  // The occurrences of the keyword in turn in one source: [first, last) of its matches.
  struct SourceSpan {
    std::uint64_t turn = 0;  // the turn they were looked up for
    const Match* first = nullptr;
    const Match* last = nullptr;
  };
  // The links of one rewrite, to be replayed on the piece table: the markup that opened
  // them, the keyword's length, and their places in the text the rewrite read
  // (rewrittenAt_[first, first + count)).
  struct Rewrite {
    PieceTable::SourceId opening;
    std::size_t length;
    std::size_t first;
    std::size_t count;
  };
  // Where the segment's occurrences of one distinct keyword lie in matches_.
  struct Group {
    std::uint32_t round = 0;
    std::size_t first = 0;
    std::size_t last = 0;
  };

  void Enqueue(std::uint32_t keyword, std::size_t after);
  // Registers link markup as a source of the piece table and finds the keywords in it.
  PieceTable::SourceId AddMarkup(std::string markup);
  // The source holding the opening tag of a link to URL `url` (0 when there are no URLs:
  // an empty address), made on first use.
  PieceTable::SourceId OpeningSource(std::size_t url);
  // Marks a source, and the keywords in it, as present in this segment's text.
  void Present(PieceTable::SourceId source);
  // Whether a keyword occurs in markup present in the text.
  bool InMarkup(std::uint32_t distinct) const { return inMarkupRound_[distinct] == round_; }
  // Whether the keywords still queued that occur in no markup (which the piece table
  // takes at their own occurrences) outnumber those that do (which it takes longer over
  // than a rewrite) by enough to pay for the move.
  bool FreeKeywordsOutweigh() const;

  // One keyword's turn while rewriting: links it in `current`, writing the result into
  // the spare buffer. True when it linked anything; `current` is then the result.
  bool RewriteTurn(std::string_view& current, const std::string& keyword, std::string_view url,
                   PieceTable::SourceId opening, std::uint32_t position, std::uint32_t urlIndex,
                   Heartbeat* heart);
  // Moves from rewriting to the piece table: the segment as it came, with the links of
  // the rewrites so far put in again.
  void StartPieces(std::string_view segment, Heartbeat* heart);
  // One keyword's turn on the piece table. True when it linked anything.
  bool PieceTurn(const std::string& keyword, std::uint32_t distinct, PieceTable::SourceId opening,
                 std::uint32_t position, std::uint32_t urlIndex, Heartbeat* heart);

  // The segment's own occurrences of a keyword, ordered by start: searched for while that
  // is cheap, from one pass of the matcher after.
  std::span<const Match> OwnOccurrences(std::string_view keyword, std::uint32_t distinct, Heartbeat* heart);
  SourceSpan& OccurrencesIn(PieceTable::SourceId source, std::uint32_t distinct);
  // The links of a keyword in the piece table's text, by the rule of InsertKeywordLinks,
  // into found_.
  void FindLinks(std::string_view keyword, std::uint32_t distinct, Heartbeat* heart);

  // The room left for growth, besides `own` bytes that the growing storage holds already.
  std::size_t RoomBeside(std::size_t own) const;

  const ConversionJob& job_;
  KeywordIndex index_;
  DrawJumps jumps_;
  std::vector<std::uint32_t> queue_;          // min-heap of list positions still to link
  std::vector<std::uint32_t> queuedInRound_;  // round stamp per list position
  std::uint32_t round_ = 0;                   // counts segments
  std::uint64_t turn_ = 0;                    // counts keywords' turns

  // The link markup, as sources of the piece table, and the keywords in it.
  PieceTable table_;
  PieceTable::SourceId closingSource_;               // "</a>"
  std::vector<PieceTable::SourceId> openingSource_;  // per URL index; 0: not made yet
  std::vector<std::vector<Match>> markupMatches_;    // per source, by (keyword, start)
  std::vector<std::vector<std::uint32_t>> markupKeywords_;  // per source, each distinct keyword once
  std::size_t markupBytes_ = 0;                      // what these hold
  std::vector<std::uint32_t> presentInRound_;        // per source: the segment it was inserted in
  std::vector<std::uint32_t> inMarkupRound_;         // per distinct keyword: the segment whose
                                                     // markup holds it
  // The list positions of keywords that hold "<" or ">" (ascending), and per distinct
  // keyword whether it does.
  std::vector<std::uint32_t> crossingPositions_;
  std::vector<bool> crossesEdges_;

  // Rewriting: the segment as rewritten so far lives in one of these.
  std::string firstBuffer_;
  std::string secondBuffer_;
  std::string* spare_ = &firstBuffer_;
  std::vector<std::size_t> markupStarts_;  // the links of the last rewrite
  std::vector<Rewrite> rewrites_;
  std::vector<std::size_t> rewrittenAt_;

  // On the piece table.
  std::vector<Match> matches_;     // the segment's occurrences: found for one keyword, or all
  std::vector<Group> groups_;      // per distinct keyword, once all are found
  bool matchedAll_ = false;        // matches_ holds all, by (keyword, start)
  std::size_t searched_ = 0;       // bytes searched for single keywords so far
  std::vector<SourceSpan> spans_;  // per source
  std::vector<Found> found_;
  std::vector<PieceTable::Insertion> insertions_;
  std::string window_;             // text copied out of the pieces

  std::size_t rewritesPerLength_;
  std::size_t rewriteSlack_;
  std::string_view segment_;  // during Link
  std::size_t outBytes_ = 0;  // the storage of `out` during Link
  std::size_t room_ = SIZE_MAX;
  LinkEvents* events_ = nullptr;
  Heartbeat* heart_ = nullptr;
};

}  // namespace quillmere
