#pragma once
// A text kept as a sequence of pieces, each a range of one source: the text it began as
// (source 0), or markup registered once and inserted whole any number of times. An
// insertion moves no text, so a text that grows by markup costs a few words per insertion
// until it is written out once.
//
// The pieces are kept in chunks of a few dozen, each knowing where it begins, so that an
// insertion rewrites only its chunk, the piece at a position or at an offset of source 0
// is found by a binary search, and a search for "<" or ">" skips chunks without one. The
// "<" and ">" of every source are indexed, so the next of them after a position is found
// without reading the text in between.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/Heartbeat.h"

namespace quillmere {

class PieceTable {
 public:
  using SourceId = std::uint32_t;
  static constexpr SourceId kOriginal = 0;
  // What a search that finds nothing answers.
  static constexpr std::size_t kNowhere = SIZE_MAX;

  struct Piece {
    Piece() {}  // left uninitialised: pieces are copied in bulk into room made for them
    Piece(std::size_t first, std::size_t last, SourceId from, std::uint8_t held)
        : begin(first), end(last), source(from), marks(held) {}
    std::size_t begin;  // bytes [begin, end) of the source, never empty
    std::size_t end;
    SourceId source;
    // Bit 0 unless it holds no "<", bit 1 unless it holds no ">": the parts of a piece cut
    // in two keep the whole's bits, which the search for either reads as a hint.
    std::uint8_t marks;
    std::size_t Size() const { return end - begin; }
  };

  // A whole source put in at position `at`.
  struct Insertion {
    std::size_t at;
    SourceId source;
  };

  // Where a piece is: its chunk, its index in the chunk, and the position of its first byte.
  struct Place {
    std::size_t chunk = 0;
    std::size_t index = 0;
    std::size_t start = 0;
  };

  PieceTable();

  // Registers `text` as a source for the table's whole life and indexes it. Not counted
  // against the room of the calls below: sources are few and small (link markup).
  SourceId AddSource(std::string text);
  std::string_view Source(SourceId id) const {
    return id == kOriginal ? original_ : std::string_view(sources_[id].text).substr(0, sources_[id].size);
  }

  // Makes `text` source 0 and the whole content; `text` must stay valid and unchanged
  // until the next Reset. Throws std::bad_alloc rather than hold more than `room` bytes
  // (HeldBytes) while indexing it.
  void Reset(std::string_view text, std::size_t room);

  // Puts each source in whole at its position, counted in the text as it was before the
  // call; positions strictly ascending, each at most Size(). Throws std::bad_alloc rather
  // than hold more than `room` bytes; the text is then lost until the next Reset. `heart`,
  // when given, hears how far it has come and may stop it the same way, by throwing.
  void Insert(std::span<const Insertion> insertions, std::size_t room, Heartbeat* heart = nullptr);

  std::size_t Size() const { return size_; }

  // The pieces in text order, chunk by chunk.
  std::size_t ChunkCount() const { return chunks_.size(); }
  std::span<const Piece> ChunkPieces(std::size_t chunk) const { return chunks_[chunk].pieces; }
  std::size_t ChunkStart(std::size_t chunk) const { return chunks_[chunk].start; }
  std::size_t ChunkSize(std::size_t chunk) const { return chunks_[chunk].bytes; }
  const Piece& At(const Place& place) const { return chunks_[place.chunk].pieces[place.index]; }
  std::string_view Text(const Piece& piece) const {
    return Source(piece.source).substr(piece.begin, piece.end - piece.begin);
  }

  // The piece holding byte `position` (below Size()).
  Place Locate(std::size_t position) const;
  // The piece holding byte `offset` of source 0 (below its size).
  Place LocateOriginal(std::size_t offset) const;
  // The place after `place`, or one with chunk == ChunkCount() at the end of the text.
  Place Next(Place place) const;

  // Appends the whole text to `out`, using kWriteSlack bytes of room after it on the way:
  // room for Size() + kWriteSlack more bytes spares `out` a move. `heart`, when given,
  // hears how far it has come and may stop it by throwing (`out` then holds part of it).
  void AppendTo(std::string& out, Heartbeat* heart = nullptr) const;
  static constexpr std::size_t kWriteSlack = 16;
  // Appends bytes [from, to) of the text (clipped to it) to `out`.
  void AppendRange(std::size_t from, std::size_t to, std::string& out) const;
  // The same, from a piece at or before `from`.
  void AppendRange(Place place, std::size_t from, std::size_t to, std::string& out) const;

  // The storage the table holds, its registered sources left out.
  std::size_t HeldBytes() const;
  // Gives back all storage when it holds more than `bytes`, so that a text that grew
  // large does not keep its memory from the next; the table is then empty.
  void GiveBackIfLarger(std::size_t bytes);

  // The first position at or after a given one that holds one byte ("<" or ">"), for a
  // table that does not change meanwhile. Cheapest for positions that rise in small
  // steps; a jump costs a binary search.
  class ByteFinder {
   public:
    ByteFinder(const PieceTable& table, char byte);
    // The position, or kNowhere.
    std::size_t From(std::size_t position);

   private:
    const PieceTable& table_;
    int which_;
    bool asked_ = false;
    std::size_t askedFrom_ = 0;     // the last question
    std::size_t found_ = kNowhere;  // its answer
    Place place_;                   // the piece holding the last question's position
  };

 private:
  struct SourceData {
    std::string text;                   // followed by kPadding bytes; empty for source 0,
                                        // which lives in original_
    std::size_t size = 0;               // without the padding
    std::vector<std::size_t> marks[2];  // offsets of "<" and of ">", ascending
    std::uint8_t wholeMarks = 0;        // the marks of a piece of all of it
  };
  struct Chunk {
    std::vector<Piece> pieces;
    std::size_t bytes = 0;
    std::size_t start = 0;                 // position of its first byte
    std::uint8_t marks = 0;                // its pieces' marks together
    std::size_t firstOriginal = kNowhere;  // lowest offset of source 0 in it
  };
  // Registered sources are padded, so that a short piece of one is copied in one move.
  static constexpr std::size_t kPadding = kWriteSlack;
  static int MarkIndex(char byte) { return byte == '<' ? 0 : 1; }
  static std::uint8_t MarkBit(int which) { return static_cast<std::uint8_t>(1 << which); }
  static void IndexMarks(std::string_view text, SourceData& data, std::size_t room);
  // A piece of bytes [begin, end) of a source, knowing which marks it holds.
  Piece MakePiece(std::size_t begin, std::size_t end, SourceId source) const;
  // Sets a chunk's byte count and marks from its pieces.
  void Summarise(Chunk& chunk) const;
  // Makes scratch_[from, to) the pieces of `chunk`.
  void Refill(Chunk& chunk, std::size_t from, std::size_t to, std::size_t room);
  // Sets the chunks' starts and the index of source 0 after chunks changed.
  void Reindex();
  // The first position at or after `from`, in the piece at `place` or later, holding the
  // byte `which` stands for.
  std::size_t FindMark(Place place, std::size_t from, int which) const;

  std::string_view original_;
  std::vector<SourceData> sources_;  // [0] holds source 0's index
  std::vector<Chunk> chunks_;
  std::vector<std::pair<std::size_t, std::size_t>> touched_;  // an insertion's chunks
  std::vector<Piece> scratch_;       // a chunk's pieces while it is rebuilt
  std::vector<std::vector<Piece>> freeStorage_;  // storage of chunks no longer in use, empty
  // Chunks that hold source 0, with the lowest offset of it each holds, ascending.
  std::vector<std::pair<std::size_t, std::size_t>> originalChunks_;
  std::size_t size_ = 0;
  std::size_t pieceBytes_ = 0;  // the storage of all chunks' pieces
};

}  // namespace quillmere
