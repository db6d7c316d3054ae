#include "engine/classic/PieceTable.h"

#include <algorithm>
#include <cstring>

#include "engine/base/Growth.h"

namespace quillmere {
namespace {

// A chunk that grows past kMostPieces is cut into chunks of kChunkPieces: big enough that
// walking the chunks costs little next to walking the pieces, small enough that rewriting
// one for an insertion does too.
constexpr std::size_t kChunkPieces = 48;
constexpr std::size_t kMostPieces = 2 * kChunkPieces;

}  // namespace

PieceTable::PieceTable() : sources_(1), chunks_(1) {}

void PieceTable::IndexMarks(std::string_view text, SourceData& data, std::size_t room) {
  for (const char byte : {'<', '>'}) {
    std::vector<std::size_t>& marks = data.marks[MarkIndex(byte)];
    marks.clear();
    // Counted first, so that a text of many tags takes exactly the storage it needs.
    const auto count = static_cast<std::size_t>(std::count(text.begin(), text.end(), byte));
    ReserveItemsWithin(marks, count, room);
    room = RoomLeft(room, StorageBytes(marks));
    for (const char *at = text.data(), *end = text.data() + text.size();
         (at = static_cast<const char*>(std::memchr(at, byte, static_cast<std::size_t>(end - at)))) != nullptr; ++at) {
      marks.push_back(static_cast<std::size_t>(at - text.data()));
    }
  }
}

PieceTable::SourceId PieceTable::AddSource(std::string text) {
  SourceData data;
  IndexMarks(text, data, kUnlimitedMemory);
  data.size = text.size();
  data.text = std::move(text);
  data.text.append(kPadding, '\0');
  for (const int which : {0, 1}) {
    if (!data.marks[which].empty()) data.wholeMarks |= MarkBit(which);
  }
  sources_.push_back(std::move(data));
  return static_cast<SourceId>(sources_.size() - 1);
}

std::size_t PieceTable::HeldBytes() const {
  return pieceBytes_ + StorageBytes(chunks_) + StorageBytes(touched_) + StorageBytes(scratch_) +
         StorageBytes(freeStorage_) + StorageBytes(originalChunks_) + StorageBytes(sources_[kOriginal].marks[0]) +
         StorageBytes(sources_[kOriginal].marks[1]);
}

void PieceTable::Reset(std::string_view text, std::size_t room) {
  // The first chunk keeps its storage; the others' goes to the free list, to be taken
  // again as chunks are made.
  for (std::size_t c = 1; c < chunks_.size(); ++c) {
    if (chunks_[c].pieces.capacity() > 0) freeStorage_.push_back(std::move(chunks_[c].pieces));
  }
  chunks_.resize(1);
  chunks_[0].pieces.clear();
  original_ = text;
  size_ = text.size();
  SourceData& data = sources_[kOriginal];
  IndexMarks(text, data, RoomLeft(room, HeldBytes() - StorageBytes(data.marks[0]) - StorageBytes(data.marks[1])));
  if (!text.empty()) {
    const std::size_t before = StorageBytes(chunks_[0].pieces);
    chunks_[0].pieces.push_back(MakePiece(0, text.size(), kOriginal));
    pieceBytes_ += StorageBytes(chunks_[0].pieces) - before;
  }
  Summarise(chunks_[0]);
  Reindex();
}

PieceTable::Piece PieceTable::MakePiece(std::size_t begin, std::size_t end, SourceId source) const {
  std::uint8_t held = 0;
  for (const int which : {0, 1}) {
    const std::vector<std::size_t>& marks = sources_[source].marks[which];
    const auto mark = std::lower_bound(marks.begin(), marks.end(), begin);
    if (mark != marks.end() && *mark < end) held |= MarkBit(which);
  }
  return Piece(begin, end, source, held);
}

void PieceTable::Summarise(Chunk& chunk) const {
  chunk.bytes = 0;
  chunk.marks = 0;
  chunk.firstOriginal = kNowhere;
  for (const Piece& piece : chunk.pieces) {
    chunk.bytes += piece.Size();
    chunk.marks |= piece.marks;
    if (piece.source == kOriginal && chunk.firstOriginal == kNowhere) chunk.firstOriginal = piece.begin;
  }
}

void PieceTable::Reindex() {
  std::size_t position = 0;
  originalChunks_.clear();
  for (std::size_t c = 0; c < chunks_.size(); ++c) {
    chunks_[c].start = position;
    position += chunks_[c].bytes;
    // At most one entry a chunk: its room was made before the chunks changed.
    if (chunks_[c].firstOriginal != kNowhere) originalChunks_.emplace_back(chunks_[c].firstOriginal, c);
  }
}

void PieceTable::Insert(std::span<const Insertion> insertions, std::size_t room, Heartbeat* heart) {
  if (insertions.empty()) return;
  auto grow = [&](auto& items, std::size_t count) {
    ReserveItemsWithin(items, count, RoomLeft(room, HeldBytes() - StorageBytes(items)));
  };
  // The insertions each chunk takes, as (chunk, end of its insertions); one at a chunk's
  // end belongs to the next chunk's start, except at the end of the text.
  touched_.clear();
  for (std::size_t next = 0, c = 0; next < insertions.size(); ++c) {
    const Chunk& chunk = chunks_[c];
    const bool lastChunk = c + 1 == chunks_.size();
    const std::size_t first = next;
    while (next < insertions.size() && (insertions[next].at < chunk.start + chunk.bytes || lastChunk)) ++next;
    if (next > first) {
      grow(touched_, touched_.size() + 1);
      touched_.emplace_back(c, next);
    }
  }
  // From the last chunk back, so that chunks cut in several leave the indexes of those
  // still to do alone.
  bool cutChunks = false;
  std::size_t added = 0;
  // The work of a chunk is its pieces, and, when it is cut, the chunks after it that
  // move; the progress is the share of the chunks done.
  std::uint64_t work = 0;
  std::uint64_t nextBeat = heart ? Pulse::kStride : UINT64_MAX;
  for (std::size_t t = touched_.size(); t-- > 0;) {
    const std::size_t c = touched_[t].first;
    if (work >= nextBeat) [[unlikely]] {
      nextBeat = work + Pulse::kStride;
      heart->Beat(static_cast<double>(touched_.size() - 1 - t) / static_cast<double>(touched_.size()));
    }
    work += chunks_[c].pieces.size();
    const std::size_t firstInsertion = t == 0 ? 0 : touched_[t - 1].second;
    const std::span<const Insertion> here = insertions.subspan(firstInsertion, touched_[t].second - firstInsertion);
    Chunk& chunk = chunks_[c];
    scratch_.clear();
    grow(scratch_, chunk.pieces.size() + 2 * here.size());
    scratch_.resize(chunk.pieces.size() + 2 * here.size());
    Piece* out = scratch_.data();
    const Piece* piece = chunk.pieces.data();
    const Piece* const last = piece + chunk.pieces.size();
    Piece rest;  // what is left of a piece cut before, when `cut`
    bool cut = false;
    std::size_t position = chunk.start;  // where `rest` (when cut) or *piece begins
    std::size_t addedHere = 0;
    std::uint8_t marksHere = 0;
    for (const Insertion& insertion : here) {
      if (cut && position + rest.Size() <= insertion.at) {
        *out++ = rest;
        position += rest.Size();
        cut = false;
      }
      if (!cut) {
        // Whole pieces before the insertion move over in one copy; an insertion at a
        // piece's edge goes between two pieces and cuts neither.
        const Piece* const run = piece;
        while (piece != last && position + piece->Size() <= insertion.at) position += (piece++)->Size();
        out = std::copy(run, piece, out);
        if (piece != last && insertion.at > position) {
          rest = *piece++;
          cut = true;
        }
      }
      if (cut && insertion.at > position) {
        // Both parts keep the marks of the whole: which part holds them is left to the
        // search, which reads the source's index anyway.
        const std::size_t at = rest.begin + (insertion.at - position);
        *out++ = Piece(rest.begin, at, rest.source, rest.marks);
        rest.begin = at;
        position = insertion.at;
      }
      const SourceData& inserted = sources_[insertion.source];
      if (inserted.size > 0) {
        *out++ = Piece(0, inserted.size, insertion.source, inserted.wholeMarks);
        addedHere += inserted.size;
        marksHere |= inserted.wholeMarks;
      }
    }
    if (cut) *out++ = rest;
    out = std::copy(piece, last, out);
    scratch_.resize(static_cast<std::size_t>(out - scratch_.data()));
    added += addedHere;

    if (scratch_.size() <= kMostPieces) {
      // The chunk takes the new pieces' storage and gives its own for the next rebuild.
      // Its first piece of source 0 stays where it was.
      if (scratch_.capacity() < kMostPieces) grow(scratch_, kMostPieces);
      chunk.pieces.swap(scratch_);
      pieceBytes_ += StorageBytes(chunk.pieces);
      pieceBytes_ -= StorageBytes(scratch_);
      chunk.bytes += addedHere;
      chunk.marks |= marksHere;
      continue;
    }
    // A chunk that grew too long is cut into chunks of kChunkPieces.
    cutChunks = true;
    const std::size_t parts = (scratch_.size() + kChunkPieces - 1) / kChunkPieces;
    work += scratch_.size() + chunks_.size() - c;
    grow(chunks_, chunks_.size() + parts - 1);
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c) + 1, parts - 1, Chunk());
    for (std::size_t part = 0; part < parts; ++part) {
      Chunk& made = chunks_[c + part];
      if (part > 0 && !freeStorage_.empty()) {
        made.pieces = std::move(freeStorage_.back());
        freeStorage_.pop_back();
      }
      Refill(made, part * kChunkPieces, std::min(scratch_.size(), (part + 1) * kChunkPieces), room);
    }
  }
  size_ += added;
  // The chunks after the first one touched begin later now.
  const std::size_t firstTouched = touched_[0].first;
  std::size_t position = firstTouched == 0 ? 0 : chunks_[firstTouched - 1].start + chunks_[firstTouched - 1].bytes;
  for (std::size_t c = firstTouched; c < chunks_.size(); ++c) {
    chunks_[c].start = position;
    position += chunks_[c].bytes;
  }
  if (cutChunks) {
    grow(originalChunks_, chunks_.size());
    Reindex();
  }
}

void PieceTable::Refill(Chunk& chunk, std::size_t from, std::size_t to, std::size_t room) {
  // Every chunk gets room for the most pieces it holds, so that it is allocated once.
  const std::size_t before = StorageBytes(chunk.pieces);
  ReserveItemsWithin(chunk.pieces, kMostPieces, RoomLeft(room, HeldBytes() - before));
  pieceBytes_ += StorageBytes(chunk.pieces) - before;
  chunk.pieces.assign(scratch_.data() + from, scratch_.data() + to);
  Summarise(chunk);
}

PieceTable::Place PieceTable::Locate(std::size_t position) const {
  const auto chunk = std::upper_bound(chunks_.begin(), chunks_.end(), position,
                                      [](std::size_t at, const Chunk& c) { return at < c.start; }) -
                     1;
  Place place{static_cast<std::size_t>(chunk - chunks_.begin()), 0, chunk->start};
  while (place.start + chunk->pieces[place.index].Size() <= position) {
    place.start += chunk->pieces[place.index++].Size();
  }
  return place;
}

PieceTable::Place PieceTable::LocateOriginal(std::size_t offset) const {
  const auto entry =
      std::upper_bound(originalChunks_.begin(), originalChunks_.end(), offset,
                       [](std::size_t at, const std::pair<std::size_t, std::size_t>& e) { return at < e.first; }) -
      1;
  const Chunk& chunk = chunks_[entry->second];
  Place place{entry->second, 0, chunk.start};
  for (;; place.start += chunk.pieces[place.index++].Size()) {
    const Piece& piece = chunk.pieces[place.index];
    if (piece.source == kOriginal && piece.end > offset) return place;
  }
}

PieceTable::Place PieceTable::Next(Place place) const {
  place.start += At(place).Size();
  if (++place.index == chunks_[place.chunk].pieces.size()) {
    place.index = 0;
    ++place.chunk;
  }
  return place;
}

void PieceTable::AppendTo(std::string& out, Heartbeat* heart) const {
  // Most pieces are a few bytes. One that can be read 16 bytes on (registered sources are
  // padded for it) is copied in one move into room made, with the same slack, in one go.
  const std::size_t old = out.size();
  out.resize(old + size_ + kWriteSlack);
  char* to = out.data() + old;
  char* const first = to;
  Pulse pulse(heart, size_);
  for (const Chunk& chunk : chunks_) {
    pulse.At(static_cast<std::uint64_t>(to - first));
    for (const Piece& piece : chunk.pieces) {
      const std::size_t n = piece.Size();
      const bool padded = piece.source != kOriginal || piece.begin + kPadding <= original_.size();
      const char* from = piece.source == kOriginal ? original_.data() + piece.begin
                                                   : sources_[piece.source].text.data() + piece.begin;
      if (n <= kPadding && padded) {
        std::memcpy(to, from, kPadding);
      } else {
        std::memcpy(to, from, n);
      }
      to += n;
    }
  }
  out.resize(old + size_);
}

void PieceTable::AppendRange(std::size_t from, std::size_t to, std::string& out) const {
  if (from >= std::min(to, size_)) return;
  AppendRange(Locate(from), from, to, out);
}

void PieceTable::AppendRange(Place place, std::size_t from, std::size_t to, std::string& out) const {
  to = std::min(to, size_);
  for (; place.chunk < chunks_.size() && place.start < to; place = Next(place)) {
    const std::size_t size = At(place).Size();
    if (place.start + size <= from) continue;
    const std::size_t first = from > place.start ? from - place.start : 0;
    const std::size_t last = std::min(size, to - place.start);
    out.append(Text(At(place)).substr(first, last - first));
  }
}

void PieceTable::GiveBackIfLarger(std::size_t bytes) {
  if (HeldBytes() <= bytes) return;
  std::vector<Chunk>(1).swap(chunks_);
  std::vector<std::pair<std::size_t, std::size_t>>().swap(touched_);
  std::vector<Piece>().swap(scratch_);
  std::vector<std::vector<Piece>>().swap(freeStorage_);
  std::vector<std::pair<std::size_t, std::size_t>>().swap(originalChunks_);
  for (auto& marks : sources_[kOriginal].marks) std::vector<std::size_t>().swap(marks);
  pieceBytes_ = 0;
  original_ = {};
  size_ = 0;
}

std::size_t PieceTable::FindMark(Place place, std::size_t from, int which) const {
  const std::uint8_t bit = MarkBit(which);
  while (place.chunk < chunks_.size()) {
    const Chunk& chunk = chunks_[place.chunk];
    if ((chunk.marks & bit) == 0) {
      place = Place{place.chunk + 1, 0, chunk.start + chunk.bytes};
      continue;
    }
    for (; place.index < chunk.pieces.size(); place.start += chunk.pieces[place.index++].Size()) {
      const Piece& piece = chunk.pieces[place.index];
      if ((piece.marks & bit) == 0) continue;
      const std::vector<std::size_t>& marks = sources_[piece.source].marks[which];
      const std::size_t begin = piece.begin + (from > place.start ? from - place.start : 0);
      const auto mark = std::lower_bound(marks.begin(), marks.end(), begin);
      if (mark != marks.end() && *mark < piece.end) return place.start + (*mark - piece.begin);
    }
    place = Place{place.chunk + 1, 0, place.start};
  }
  return kNowhere;
}

PieceTable::ByteFinder::ByteFinder(const PieceTable& table, char byte) : table_(table), which_(MarkIndex(byte)) {}

std::size_t PieceTable::ByteFinder::From(std::size_t position) {
  // The last answer stands for every position from its question up to it.
  if (asked_ && position >= askedFrom_ && (found_ == kNowhere || found_ >= position)) return found_;
  askedFrom_ = position;
  if (position >= table_.size_) {
    asked_ = true;
    return found_ = kNowhere;
  }
  // Within the chunk of the last question the piece is found by walking on from there.
  const Chunk* chunk = asked_ ? &table_.chunks_[place_.chunk] : nullptr;
  if (chunk && position >= place_.start && position < chunk->start + chunk->bytes) {
    while (place_.start + chunk->pieces[place_.index].Size() <= position) {
      place_.start += chunk->pieces[place_.index++].Size();
    }
  } else {
    place_ = table_.Locate(position);
  }
  asked_ = true;
  return found_ = table_.FindMark(place_, position, which_);
}

}  // namespace quillmere
