#pragma once
// A text kept as a sequence of pieces, each a range of one source: the text it began as
// (source 0), or markup registered once and inserted whole any number of times. An
// insertion moves no text, so a text that grows by markup costs a few words per insertion
// until it is written out once. The "<" and ">" of every source are indexed, so the next
// of them after a position is found without reading the text in between.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

class PieceTable {
 public:
  using SourceId = std::uint32_t;
  static constexpr SourceId kOriginal = 0;
  // What a search that finds nothing answers.
  static constexpr std::size_t kNowhere = SIZE_MAX;

  struct Piece {
    Piece() {}  // left uninitialised: pieces are copied in bulk into room made for them
    Piece(std::size_t first, std::size_t last, SourceId from) : begin(first), end(last), source(from) {}
    std::size_t begin;  // bytes [begin, end) of the source, never empty
    std::size_t end;
    SourceId source;
    std::size_t Size() const { return end - begin; }
  };

  // A whole source put in at position `at`.
  struct Insertion {
    std::size_t at;
    SourceId source;
  };

  PieceTable();

  // Registers `text` as a source for the table's whole life and indexes it. Not counted
  // against the room of the calls below: sources are few and small (link markup).
  SourceId AddSource(std::string text);
  std::string_view Source(SourceId id) const { return id == kOriginal ? original_ : sources_[id].text; }

  // Makes `text` source 0 and the whole content; `text` must stay valid and unchanged
  // until the next Reset. Throws std::bad_alloc rather than hold more than `room` bytes
  // (HeldBytes) while indexing it.
  void Reset(std::string_view text, std::size_t room);

  // Puts each source in whole at its position, counted in the text as it was before the
  // call; positions strictly ascending, each at most Size(). Throws std::bad_alloc,
  // leaving the text as it was, rather than hold more than `room` bytes.
  void Insert(std::span<const Insertion> insertions, std::size_t room);

  std::size_t Size() const { return size_; }
  std::span<const Piece> Pieces() const { return pieces_; }
  std::string_view Text(const Piece& piece) const {
    return Source(piece.source).substr(piece.begin, piece.end - piece.begin);
  }

  // Appends the whole text to `out`.
  void AppendTo(std::string& out) const;
  // Appends bytes [from, to) of the text (clipped to it) to `out`. The search starts at
  // piece `piece`, which begins at position `pieceStart`: cheap when it lies near `from`.
  void AppendRange(std::size_t piece, std::size_t pieceStart, std::size_t from, std::size_t to,
                   std::string& out) const;

  // The storage the table holds, its registered sources left out.
  std::size_t HeldBytes() const;
  // Gives back the storage of a text that grew large, so that it is not kept for the next.
  void GiveBackIfLarger(std::size_t bytes);

  // The first position at or after a given one that holds one byte ("<" or ">"), for
  // positions that never decrease, on a table that does not change meanwhile. Reads the
  // sources' indexes, visiting each piece about once however many questions are asked.
  class ByteFinder {
   public:
    ByteFinder(const PieceTable& table, char byte);
    // The position, or kNowhere.
    std::size_t From(std::size_t position);

   private:
    const PieceTable& table_;
    int which_;
    std::size_t piece_ = 0;       // the first piece that does not end at or before the last question
    std::size_t pieceStart_ = 0;  // its position
    bool asked_ = false;
    std::size_t askedFrom_ = 0;   // the last question
    std::size_t found_ = kNowhere;  // its answer
  };

 private:
  struct SourceData {
    std::string text;                 // empty for source 0, which lives in original_
    std::vector<std::size_t> marks[2];  // offsets of "<" and of ">", ascending
  };
  static int MarkIndex(char byte) { return byte == '<' ? 0 : 1; }
  static void IndexMarks(std::string_view text, SourceData& data, std::size_t room);

  std::string_view original_;
  std::vector<SourceData> sources_;  // [0] holds source 0's index
  std::vector<Piece> pieces_;
  std::vector<Piece> spare_;  // the pieces are rebuilt here, then swapped
  std::size_t size_ = 0;
};

}  // namespace quillmere
