/*
 * Grows a text by inserting markup without moving its bytes. Reset makes one piece of the whole
 * text, Insert rebuilds the piece list around the new pieces, and the Append methods copy out what
 * the pieces refer to. Marks are offsets in a source, not positions in the text; ByteFinder turns
 * one into the other. A source is registered before an insertion names it, and a ByteFinder is
 * made anew after Reset or Insert.
 */
#include "engine/PieceTable.h"

#include <algorithm>
#include <cstring>

#include "engine/MemoryBudget.h"
#include "engine/VectorRoom.h"

namespace quillmere {

// Slot 0 is there from the start for the original's marks, so the first id AddSource gives out is
// 1.
PieceTable::PieceTable() : sources_(1) {}

void PieceTable::IndexMarks(std::string_view text, SourceData& data, std::size_t room) {
  for (const char byte : {'<', '>'}) {
    std::vector<std::size_t>& marks = data.marks[MarkIndex(byte)];
    marks.clear();
    // Counted first, so that a text of many tags takes exactly the storage it needs.
    const auto count = static_cast<std::size_t>(std::count(text.begin(), text.end(), byte));
    ReserveItemsWithin(marks, count, room);
    room = RoomLeft(room, StorageBytes(marks));
    for (const char* at = text.data(), *end = text.data() + text.size();
         (at = static_cast<const char*>(std::memchr(at, byte, static_cast<std::size_t>(end - at)))) != nullptr;
         ++at) {
      // Offsets go in ascending, which the binary search in ByteFinder::From relies on.
      marks.push_back(static_cast<std::size_t>(at - text.data()));
    }
  }
}

PieceTable::SourceId PieceTable::AddSource(std::string text) {
  SourceData data;
  data.text = std::move(text);
  IndexMarks(data.text, data, kUnlimitedMemory);
  sources_.push_back(std::move(data));
  return static_cast<SourceId>(sources_.size() - 1);
}

void PieceTable::Reset(std::string_view text, std::size_t room) {
  original_ = text;
  size_ = text.size();
  pieces_.clear();
  SourceData& data = sources_[kOriginal];
  IndexMarks(text, data, RoomLeft(room, StorageBytes(pieces_) + StorageBytes(spare_)));
  if (!text.empty()) {
    ReserveItemsWithin(pieces_, 1, RoomLeft(room, HeldBytes()));
    pieces_.push_back(Piece(0, text.size(), kOriginal));
  }
}

// Merges the ascending insertions with the old pieces in one pass. One piece [0, 10) with a 3-byte
// source put in at 4 becomes [0, 4), the source's [0, 3) and [4, 10), and the size goes from 10 to
// 13.
void PieceTable::Insert(std::span<const Insertion> insertions, std::size_t room) {
  if (insertions.empty()) return;
  // Each insertion adds its piece and cuts at most one piece in two.
  const std::size_t most = pieces_.size() + 2 * insertions.size();
  ReserveItemsWithin(spare_, most, RoomLeft(room, HeldBytes() - StorageBytes(spare_)));
  // `out` points into spare_, which therefore must not grow again during the loop.
  spare_.resize(most);
  Piece* out = spare_.data();
  const Piece* next = pieces_.data();  // the first piece not yet moved over
  const Piece* const last = next + pieces_.size();
  Piece rest;         // what is left of a piece cut before, when `cut`
  bool cut = false;
  std::size_t position = 0;  // where `rest` (when cut) or *next begins
  std::size_t added = 0;
  for (const Insertion& insertion : insertions) {
    if (cut && position + rest.Size() <= insertion.at) {
      *out++ = rest;
      position += rest.Size();
      cut = false;
    }
    if (!cut) {
      // Whole pieces before the insertion move over in one copy; an insertion at a
      // piece's edge goes between two pieces and cuts neither.
      const Piece* const run = next;
      while (next != last && position + next->Size() <= insertion.at) position += (next++)->Size();
      out = std::copy(run, next, out);
      if (next != last && insertion.at > position) {
        rest = *next++;
        cut = true;
      }
    }
    // A cut piece can be cut again: with `rest` [4, 10) at position 4, an insertion at 7 writes
    // [4, 7) and leaves [7, 10).
    if (cut && insertion.at > position) {
      const std::size_t at = rest.begin + (insertion.at - position);
      *out++ = Piece(rest.begin, at, rest.source);
      rest.begin = at;
      position = insertion.at;
    }
    const std::size_t size = Source(insertion.source).size();
    if (size > 0) {
      *out++ = Piece(0, size, insertion.source);
      added += size;
    }
  }
  if (cut) *out++ = rest;
  out = std::copy(next, last, out);
  spare_.resize(static_cast<std::size_t>(out - spare_.data()));
  // pieces_ stays untouched until here, so a failed reservation above leaves the text as it was.
  // The old list's storage serves the next call.
  pieces_.swap(spare_);
  size_ += added;
}

void PieceTable::AppendTo(std::string& out) const {
  for (const Piece& piece : pieces_) out.append(Text(piece));
}

void PieceTable::AppendRange(std::size_t piece, std::size_t pieceStart, std::size_t from, std::size_t to,
                             std::string& out) const {
  to = std::min(to, size_);
  if (from >= to) return;
  while (piece > 0 && pieceStart > from) pieceStart -= pieces_[--piece].Size();
  // With pieces of 4, 3 and 6 bytes, the range [5, 9) takes the last two bytes of the second and
  // the first two of the third.
  for (; piece < pieces_.size() && pieceStart < to; pieceStart += pieces_[piece++].Size()) {
    const std::size_t size = pieces_[piece].Size();
    if (pieceStart + size <= from) continue;
    const std::size_t first = from > pieceStart ? from - pieceStart : 0;
    const std::size_t last = std::min(size, to - pieceStart);
    out.append(Text(pieces_[piece]).substr(first, last - first));
  }
}

std::size_t PieceTable::HeldBytes() const {
  return StorageBytes(pieces_) + StorageBytes(spare_) + StorageBytes(sources_[kOriginal].marks[0]) +
         StorageBytes(sources_[kOriginal].marks[1]);
}

void PieceTable::GiveBackIfLarger(std::size_t bytes) {
  if (HeldBytes() <= bytes) return;
  // Swapping with an empty vector gives up the storage, which clear() would keep. The table is
  // then empty until the next Reset.
  std::vector<Piece>().swap(pieces_);
  std::vector<Piece>().swap(spare_);
  for (auto& marks : sources_[kOriginal].marks) std::vector<std::size_t>().swap(marks);
  original_ = {};
  size_ = 0;
}

PieceTable::ByteFinder::ByteFinder(const PieceTable& table, char byte) : table_(table), which_(MarkIndex(byte)) {}

std::size_t PieceTable::ByteFinder::From(std::size_t position) {
  // The last answer stands for every position from its question up to it.
  if (asked_ && position >= askedFrom_ && (found_ == kNowhere || found_ >= position)) return found_;
  asked_ = true;
  askedFrom_ = position;
  found_ = kNowhere;
  const std::vector<Piece>& pieces = table_.pieces_;
  // Pieces passed here are not visited again, which is why positions must not decrease.
  while (piece_ < pieces.size() && pieceStart_ + pieces[piece_].Size() <= position) {
    pieceStart_ += pieces[piece_++].Size();
  }
  std::size_t start = pieceStart_;
  for (std::size_t i = piece_; i < pieces.size(); start += pieces[i++].Size()) {
    const Piece& piece = pieces[i];
    const std::vector<std::size_t>& marks = table_.sources_[piece.source].marks[which_];
    const std::size_t from = piece.begin + (position > start ? position - start : 0);
    const auto mark = std::lower_bound(marks.begin(), marks.end(), from);
    // The marks cover the whole source, so the one found may lie beyond this piece's end.
    if (mark != marks.end() && *mark < piece.end) {
      // A piece [4, 10) at position 7 with a mark at offset 6 answers 7 + (6 - 4) = 9.
      found_ = start + (*mark - piece.begin);
      break;
    }
  }
  return found_;
}

}  // namespace quillmere
