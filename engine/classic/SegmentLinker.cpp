#include "engine/classic/SegmentLinker.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>

#include "engine/RunSummary.h"
#include "engine/base/Growth.h"
#include "engine/keywords/KeywordLinker.h"

namespace quillmere {
namespace {

// Storage larger than this is given back after its segment.
constexpr std::size_t kKeptBufferBytes = std::size_t{8} << 20;

// Rewriting costs about the text's length per keyword, and is the cheapest way while the
// text is short or each keyword grows it. A segment moves to the piece table once its
// rewrites have read this many times its present length, plus the slack, which bounds
// their cost by a few times the text written and spares short segments the table's
// set-up. It moves sooner, at a keyword found in no markup of a text this long, when
// enough such keywords are queued: on the table each costs its own occurrences, where a
// rewrite costs the whole text; keywords found in markup cost the table about twice what
// they cost a rewrite.
constexpr std::size_t kRewritesPerLength = 8;
constexpr std::size_t kRewriteSlack = std::size_t{64} << 10;
constexpr std::size_t kLongText = std::size_t{16} << 10;
constexpr std::size_t kFreeKeywordsToMove = 2;

// Likewise, the segment's own occurrences are searched for keyword by keyword until the
// searches have read this many times its length, plus the slack; then one pass of the
// matcher finds them all.
constexpr std::size_t kSearchesPerLength = 4;
constexpr std::size_t kSearchSlack = std::size_t{4} << 10;

// Segments shorter than this are linked well within a beat's time: only the line beats
// around them, and their keywords' turns cost nothing more.
constexpr std::size_t kBeatingSegment = std::size_t{64} << 10;

// How many turns a segment takes is known only at its end (links bring new keywords
// into play), so for the progress each turn takes half of the share still left.
double TurnShare(std::uint64_t turns) { return 1.0 - std::ldexp(1.0, -static_cast<int>(std::min<std::uint64_t>(turns, 60))); }

bool ByKeywordThenStart(const KeywordIndex::Match& a, const KeywordIndex::Match& b) {
  return a.keyword != b.keyword ? a.keyword < b.keyword : a.start < b.start;
}

// Whether `done` bytes reach `times` times `length` plus `slack`, without overflow.
bool Reached(std::size_t done, std::size_t times, std::size_t length, std::size_t slack) {
  return done >= slack && (length == 0 || (done - slack) / length >= times);
}

}  // namespace

SegmentLinker::SegmentLinker(const ConversionJob& job)
    : job_(job),
      index_(job.keywords),
      jumps_(job.keywords.size()),
      queuedInRound_(job.keywords.size(), 0),
      openingSource_(std::max<std::size_t>(job.urls.size(), 1), 0),
      markupMatches_(1),
      markupKeywords_(1),
      presentInRound_(1, 0),
      inMarkupRound_(index_.DistinctCount(), 0),
      crossesEdges_(index_.DistinctCount(), false),
      groups_(index_.DistinctCount()),
      spans_(1),
      rewritesPerLength_(kRewritesPerLength),
      rewriteSlack_(kRewriteSlack) {
  for (std::size_t position = 0; position < job.keywords.size(); ++position) {
    const std::uint32_t distinct = index_.DistinctAt(position);
    if (distinct == KeywordIndex::kNoKeyword || job.keywords[position].find_first_of("<>") == std::string::npos) {
      continue;
    }
    crossesEdges_[distinct] = true;
    crossingPositions_.push_back(static_cast<std::uint32_t>(position));
  }
  closingSource_ = AddMarkup("</a>");
}

PieceTable::SourceId SegmentLinker::AddMarkup(std::string markup) {
  const PieceTable::SourceId source = table_.AddSource(std::move(markup));
  std::vector<Match> matches;
  index_.FindAll(table_.Source(source), matches);
  std::sort(matches.begin(), matches.end(), ByKeywordThenStart);
  std::vector<std::uint32_t> keywords;
  for (const Match& match : matches) {
    if (keywords.empty() || keywords.back() != match.keyword) keywords.push_back(match.keyword);
  }
  markupBytes_ += table_.Source(source).size() + StorageBytes(matches) + StorageBytes(keywords) +
                  sizeof(SourceSpan) + sizeof(std::uint32_t);
  markupMatches_.resize(source + 1);
  markupKeywords_.resize(source + 1);
  presentInRound_.resize(source + 1, 0);
  spans_.resize(source + 1);
  markupMatches_[source] = std::move(matches);
  markupKeywords_[source] = std::move(keywords);
  return source;
}

PieceTable::SourceId SegmentLinker::OpeningSource(std::size_t url) {
  if (openingSource_[url] == 0) {
    std::string markup;
    AppendLinkMarkup(markup, "", url < job_.urls.size() ? std::string_view(job_.urls[url]) : std::string_view(),
                     job_.options);
    markup.resize(markup.size() - 4);  // without the "</a>" of the empty keyword
    openingSource_[url] = AddMarkup(std::move(markup));
  }
  return openingSource_[url];
}

void SegmentLinker::Present(PieceTable::SourceId source) {
  if (presentInRound_[source] == round_) return;
  presentInRound_[source] = round_;
  for (const std::uint32_t keyword : markupKeywords_[source]) inMarkupRound_[keyword] = round_;
}

bool SegmentLinker::FreeKeywordsOutweigh() const {
  std::size_t free = 1;  // the keyword in turn
  std::size_t inMarkup = 0;
  for (const std::uint32_t position : queue_) {
    const std::uint32_t distinct = index_.DistinctAt(position);
    ++(crossesEdges_[distinct] || InMarkup(distinct) ? inMarkup : free);
  }
  return free >= 2 * inMarkup + kFreeKeywordsToMove;
}

std::size_t SegmentLinker::HeldBytes() const {
  return firstBuffer_.capacity() + secondBuffer_.capacity() + StorageBytes(markupStarts_) + StorageBytes(rewrites_) +
         StorageBytes(rewrittenAt_) + table_.HeldBytes() + StorageBytes(matches_) + StorageBytes(found_) +
         StorageBytes(insertions_) + window_.capacity() + StorageBytes(queue_) + markupBytes_;
}

std::size_t SegmentLinker::RoomBeside(std::size_t own) const {
  return RoomLeft(room_, HeldBytes() + outBytes_ - own);
}

void SegmentLinker::Enqueue(std::uint32_t keyword, std::size_t after) {
  for (const std::uint32_t position : index_.Positions(keyword)) {
    if (position < after || queuedInRound_[position] == round_) continue;
    queuedInRound_[position] = round_;
    queue_.push_back(position);
    std::push_heap(queue_.begin(), queue_.end(), std::greater<>());
  }
}

bool SegmentLinker::RewriteTurn(std::string_view& current, const std::string& keyword, std::string_view url,
                                PieceTable::SourceId opening, std::uint32_t position, std::uint32_t urlIndex,
                                Heartbeat* heart) {
  markupStarts_.clear();
  // The line grows here; the other buffer (perhaps the current text) and `out` stay
  // held meanwhile.
  const std::size_t own = spare_->capacity() + StorageBytes(markupStarts_);
  if (!InsertKeywordLinksInto(current, keyword, url, job_.options, *spare_, &markupStarts_, RoomBeside(own), heart)) {
    return false;
  }
  // Each link before an occurrence moved it by the markup added around a keyword; kept
  // as places in the text the rewrite read, to be replayed on the piece table.
  const std::size_t added = LinkMarkupLength(keyword.size(), url.size(), job_.options) - keyword.size();
  const std::size_t first = rewrittenAt_.size();
  ReserveItemsWithin(rewrittenAt_, first + markupStarts_.size(), RoomBeside(StorageBytes(rewrittenAt_)));
  for (std::size_t i = 0; i < markupStarts_.size(); ++i) rewrittenAt_.push_back(markupStarts_[i] - i * added);
  ReserveItemsWithin(rewrites_, rewrites_.size() + 1, RoomBeside(StorageBytes(rewrites_)));
  rewrites_.push_back(Rewrite{opening, keyword.size(), first, markupStarts_.size()});
  if (events_) {
    events_->Linked(position, markupStarts_.size());
    if (events_->TextAround() > 0) {
      for (std::size_t i = first; i < rewrittenAt_.size(); ++i) {
        events_->LinkedAt(position, urlIndex, current, rewrittenAt_[i], keyword.size());
      }
    }
  }
  current = *spare_;
  spare_ = spare_ == &firstBuffer_ ? &secondBuffer_ : &firstBuffer_;
  return true;
}

void SegmentLinker::StartPieces(std::string_view segment, Heartbeat* heart) {
  table_.Reset(segment, RoomBeside(table_.HeldBytes()));
  // Each rewrite's links are its part of the move, by their number.
  std::size_t links = 0;
  for (const Rewrite& rewrite : rewrites_) links += rewrite.count;
  const double allLinks = static_cast<double>(std::max<std::size_t>(links, 1));
  std::size_t replayed = 0;
  matches_.clear();
  matchedAll_ = false;
  searched_ = 0;
  for (const Rewrite& rewrite : rewrites_) {
    insertions_.clear();
    ReserveItemsWithin(insertions_, 2 * rewrite.count, RoomBeside(StorageBytes(insertions_)));
    for (std::size_t i = rewrite.first; i < rewrite.first + rewrite.count; ++i) {
      insertions_.push_back({rewrittenAt_[i], rewrite.opening});
      insertions_.push_back({rewrittenAt_[i] + rewrite.length, closingSource_});
    }
    HeartbeatPart part(heart, static_cast<double>(replayed) / allLinks,
                       static_cast<double>(replayed + rewrite.count) / allLinks);
    table_.Insert(insertions_, RoomBeside(table_.HeldBytes()), heart ? &part : nullptr);
    replayed += rewrite.count;
  }
}

std::span<const KeywordIndex::Match> SegmentLinker::OwnOccurrences(std::string_view keyword, std::uint32_t distinct,
                                                                  Heartbeat* heart) {
  if (!matchedAll_ && Reached(searched_, kSearchesPerLength, segment_.size(), kSearchSlack)) {
    matches_.clear();
    index_.FindAll(segment_, matches_, 0, KeywordIndex::MatchesWithin(RoomBeside(StorageBytes(matches_))), heart);
    std::sort(matches_.begin(), matches_.end(), ByKeywordThenStart);
    for (std::size_t first = 0, last = 0; first < matches_.size(); first = last) {
      while (last < matches_.size() && matches_[last].keyword == matches_[first].keyword) ++last;
      groups_[matches_[first].keyword] = Group{round_, first, last};
    }
    matchedAll_ = true;
  }
  if (matchedAll_) {
    const Group& group = groups_[distinct];
    if (group.round != round_) return {};
    return std::span<const Match>(matches_).subspan(group.first, group.last - group.first);
  }
  searched_ += segment_.size();
  matches_.clear();
  for (std::size_t at = segment_.find(keyword); at != std::string_view::npos; at = segment_.find(keyword, at + 1)) {
    if (matches_.size() == matches_.capacity()) {
      ReserveItemsWithin(matches_, matches_.size() + 1, RoomBeside(StorageBytes(matches_)));
    }
    matches_.push_back(Match{at, at + keyword.size(), distinct});
  }
  return matches_;
}

SegmentLinker::SourceSpan& SegmentLinker::OccurrencesIn(PieceTable::SourceId source, std::uint32_t distinct) {
  SourceSpan& span = spans_[source];
  if (span.turn != turn_) {
    const std::vector<Match>& matches = markupMatches_[source];
    const auto [first, last] = std::equal_range(matches.begin(), matches.end(), Match{0, 0, distinct},
                                                [](const Match& a, const Match& b) { return a.keyword < b.keyword; });
    span.turn = turn_;
    span.first = matches.data() + (first - matches.begin());
    span.last = matches.data() + (last - matches.begin());
  }
  return span;
}

void SegmentLinker::FindLinks(std::string_view keyword, std::uint32_t distinct, Heartbeat* heart) {
  found_.clear();
  Pulse pulse(heart, table_.Size());
  const std::size_t length = keyword.size();
  const bool crosses = crossesEdges_[distinct] && length > 1;
  const bool onlyWithinBody = job_.options.onlyWithinBody;
  PieceTable::ByteFinder lessThan(table_, '<');
  PieceTable::ByteFinder greaterThan(table_, '>');
  // As in InsertKeywordLinks: every search starts at p, in the text as the turn found it.
  std::size_t p = 0;
  // Takes or passes over the occurrence at `at`, in the piece at `place`; false when no
  // later occurrence can be linked.
  auto take = [&](std::size_t at, const PieceTable::Place& place) {
    if (at < p) return true;
    if (onlyWithinBody) {
      const std::size_t l = lessThan.From(p);
      const std::size_t g = greaterThan.From(p);
      if (l == PieceTable::kNowhere || at >= l) {
        if (g == PieceTable::kNowhere) return false;  // no tag ever closes after it
        if (g >= at) {                                // inside a tag
          p = g + 1;
          return true;
        }
      }
    }
    if (found_.size() == found_.capacity()) {
      ReserveItemsWithin(found_, found_.size() + 1, RoomBeside(StorageBytes(found_)));
    }
    found_.push_back(Found{at, place});
    p = at + length + 1;
    return true;
  };

  const std::span<const Match> own = OwnOccurrences(keyword, distinct, heart);
  if (!crosses && !InMarkup(distinct)) {
    // Only the segment's own bytes can hold it: its occurrences there, unless a link cut
    // one (such a keyword never crosses a piece's edge).
    PieceTable::Place place;
    bool placed = false;
    for (const Match& match : own) {
      pulse.At(match.start);
      if (!placed || table_.At(place).end <= match.start) {
        place = table_.LocateOriginal(match.start);
        placed = true;
      }
      const PieceTable::Piece& piece = table_.At(place);
      if (match.end > piece.end) continue;
      if (!take(place.start + (match.start - piece.begin), place)) return;
    }
    return;
  }

  // Any piece may hold it: walk them all.
  const SourceSpan ownSpan{turn_, own.data(), own.data() + own.size()};
  for (std::size_t chunk = 0; chunk < table_.ChunkCount(); ++chunk) {
    if (table_.ChunkStart(chunk) + table_.ChunkSize(chunk) <= p) continue;  // all of it before p
    const std::span<const PieceTable::Piece> pieces = table_.ChunkPieces(chunk);
    std::size_t start = table_.ChunkStart(chunk);
    for (std::size_t i = 0; i < pieces.size(); start += pieces[i++].Size()) {
      const PieceTable::Piece& piece = pieces[i];
      const std::size_t end = start + piece.Size();
      if (end <= p) continue;  // whatever begins in it begins before p
      pulse.At(start);
      const PieceTable::Place place{chunk, i, start};
      const SourceSpan& span = piece.source == PieceTable::kOriginal ? ownSpan
                               : spans_[piece.source].turn == turn_ ? spans_[piece.source]
                                                                    : OccurrencesIn(piece.source, distinct);
      if (span.first != span.last) {
        const std::size_t from = piece.begin + (p > start ? p - start : 0);
        const Match* match = std::lower_bound(span.first, span.last, from,
                                              [](const Match& m, std::size_t at) { return m.start < at; });
        for (; match != span.last && match->end <= piece.end; ++match) {
          if (!take(start + (match->start - piece.begin), place)) return;
        }
      }
      if (crosses && end < table_.Size()) {
        // An occurrence that begins in this piece and ends in a later one begins in its
        // last (length - 1) bytes and ends within (length - 1) bytes after it.
        const std::size_t from = std::max(end - std::min(piece.Size(), length - 1), p);
        if (from >= end) continue;
        window_.clear();
        ReserveWithin(window_, end + length - 1 - from, RoomBeside(window_.capacity()));
        table_.AppendRange(place, from, end + length - 1, window_);
        for (std::size_t at = window_.find(keyword); at != std::string::npos && from + at < end;
             at = window_.find(keyword, at + 1)) {
          if (!take(from + at, place)) return;
        }
      }
    }
  }
}

bool SegmentLinker::PieceTurn(const std::string& keyword, std::uint32_t distinct, PieceTable::SourceId opening,
                              std::uint32_t position, std::uint32_t urlIndex, Heartbeat* heart) {
  // Finding the links and putting them in cost about the same.
  HeartbeatPart finding(heart, 0.0, 0.5);
  HeartbeatPart inserting(heart, 0.5, 1.0);
  FindLinks(keyword, distinct, heart ? &finding : nullptr);
  if (found_.empty()) return false;
  if (events_) {
    events_->Linked(position, found_.size());
    if (const std::size_t around = events_->TextAround(); around > 0) {
      for (const Found& link : found_) {
        const std::size_t from = link.at > around ? link.at - around : 0;
        // One byte more: the listener may look at the byte after its end.
        const std::size_t to = link.at + keyword.size() + around + 1;
        window_.clear();
        ReserveWithin(window_, to - from, RoomBeside(window_.capacity()));
        table_.AppendRange(from, to, window_);
        events_->LinkedAt(position, urlIndex, window_, link.at - from, keyword.size());
      }
    }
  }
  insertions_.clear();
  ReserveItemsWithin(insertions_, 2 * found_.size(), RoomBeside(StorageBytes(insertions_)));
  for (const Found& link : found_) {
    insertions_.push_back({link.at, opening});
    insertions_.push_back({link.at + keyword.size(), closingSource_});
  }
  table_.Insert(insertions_, RoomBeside(table_.HeldBytes()), heart ? &inserting : nullptr);
  return true;
}

void SegmentLinker::Link(std::string_view segment, std::span<const std::uint32_t> found, RandomGenerator& random,
                         std::string& out) {
  const std::uint32_t start = random.State();
  PassOver(random);
  if (found.empty()) {
    out += segment;
    return;
  }

  if (++round_ == 0) {  // the stamps wrapped: forget them all
    std::fill(queuedInRound_.begin(), queuedInRound_.end(), 0);
    std::fill(presentInRound_.begin(), presentInRound_.end(), 0);
    std::fill(inMarkupRound_.begin(), inMarkupRound_.end(), 0);
    std::fill(groups_.begin(), groups_.end(), Group{});
    round_ = 1;
  }
  queue_.clear();
  for (const std::uint32_t keyword : found) Enqueue(keyword, 0);

  segment_ = segment;
  outBytes_ = out.capacity();
  std::string_view current = segment;  // while rewriting
  spare_ = &firstBuffer_;
  rewrites_.clear();
  rewrittenAt_.clear();
  bool onPieces = false;
  bool weighed = false;  // whether the keywords ahead were weighed for a move
  std::size_t rewritten = 0;  // bytes the rewrites have read
  bool crossingQueued = false;
  const std::size_t urlCount = job_.urls.size();
  Heartbeat* const heart = segment.size() >= kBeatingSegment ? heart_ : nullptr;
  std::uint64_t turns = 0;  // taken in this segment
  while (!queue_.empty()) {
    std::pop_heap(queue_.begin(), queue_.end(), std::greater<>());
    const std::uint32_t position = queue_.back();
    queue_.pop_back();
    // The URL this keyword draws: its draw is the (position + 1)-th of the segment.
    const std::uint32_t state = jumps_.StateAfter(start, position + 1);
    const std::size_t url = urlCount == 0 ? 0 : (urlCount * state) >> 32;
    const std::uint32_t urlIndex = urlCount == 0 ? kNoUrl : static_cast<std::uint32_t>(url);
    const std::string& keyword = job_.keywords[position];
    const std::uint32_t distinct = index_.DistinctAt(position);
    if (events_) events_->BeforeKeyword();
    ++turn_;
    // The turn's share of the segment's progress; heard at its start, so that a stop
    // comes before the turn's work too.
    HeartbeatPart turnBeat(heart, TurnShare(turns), TurnShare(turns + 1));
    ++turns;
    Heartbeat* const turnHeart = heart ? &turnBeat : nullptr;
    if (turnHeart) turnHeart->Beat(0.0);

    if (!onPieces) {
      bool move = Reached(rewritten, rewritesPerLength_, current.size(), rewriteSlack_);
      if (!move && !weighed && current.size() >= kLongText && !crossesEdges_[distinct] && !InMarkup(distinct)) {
        weighed = true;  // once: the queue holds every keyword still to come but those of new markup
        move = FreeKeywordsOutweigh();
      }
      if (move) {
        StartPieces(segment, turnHeart);
        onPieces = true;
      }
    }
    const PieceTable::SourceId opening = OpeningSource(url);
    if (onPieces) {
      if (!PieceTurn(keyword, distinct, opening, position, urlIndex, turnHeart)) continue;
      // The text is written out whole at the end; one that could not be is stopped now,
      // by the test that writing it would fail.
      const std::size_t outSize = out.size() + table_.Size();
      if (outSize > outBytes_ && outSize > RoomLeft(RoomLeft(room_, HeldBytes()), outBytes_)) throw std::bad_alloc();
    } else {
      rewritten += current.size();
      const std::string_view address = urlCount == 0 ? std::string_view() : std::string_view(job_.urls[url]);
      if (!RewriteTurn(current, keyword, address, opening, position, urlIndex, turnHeart)) continue;
    }
    Present(opening);
    Present(closingSource_);

    // Keywords in the new markup may occur now, and keywords holding "<" or ">" across
    // its edges.
    for (const std::uint32_t inside : markupKeywords_[opening]) Enqueue(inside, position + 1);
    for (const std::uint32_t inside : markupKeywords_[closingSource_]) Enqueue(inside, position + 1);
    if (!crossingQueued) {
      crossingQueued = true;
      for (auto later = std::upper_bound(crossingPositions_.begin(), crossingPositions_.end(), position);
           later != crossingPositions_.end(); ++later) {
        Enqueue(index_.DistinctAt(*later), *later);
      }
    }
  }

  if (onPieces) {
    ReserveWithin(out, out.size() + table_.Size() + PieceTable::kWriteSlack, RoomLeft(room_, HeldBytes()));
    HeartbeatPart writing(heart, TurnShare(turns), 1.0);
    table_.AppendTo(out, heart ? &writing : nullptr);
  } else {
    ReserveWithin(out, out.size() + current.size(), RoomLeft(room_, HeldBytes()));
    out += current;
  }
  // A segment that grew huge should not keep its memory from what comes next.
  if (HeldBytes() > kKeptBufferBytes) {
    std::string().swap(firstBuffer_);
    std::string().swap(secondBuffer_);
    std::vector<std::size_t>().swap(markupStarts_);
    std::vector<Rewrite>().swap(rewrites_);
    std::vector<std::size_t>().swap(rewrittenAt_);
    table_.GiveBackIfLarger(0);
    std::vector<Match>().swap(matches_);
    std::vector<Found>().swap(found_);
    std::vector<PieceTable::Insertion>().swap(insertions_);
    std::string().swap(window_);
  }
}

}  // namespace quillmere
