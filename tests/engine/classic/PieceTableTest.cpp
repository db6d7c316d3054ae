// The piece table against a string edited the same way: its text, the pieces found at a
// position or at an offset of the original text, ranges cut out of it, the next "<" and
// ">" after a position, and growth that stops at its room.

#include "engine/classic/PieceTable.h"

#include <gtest/gtest.h>

#include <new>
#include <random>

#include "engine/base/Growth.h"

namespace quillmere {
namespace {

std::string Whole(const PieceTable& table) {
  std::string text;
  table.AppendTo(text);
  return text;
}

std::string RandomText(std::mt19937& rng, std::size_t longest) {
  static const char bytes[] = "ab<> ";
  std::string text(rng() % (longest + 1), ' ');
  for (char& c : text) c = bytes[rng() % 5];
  return text;
}

// Checks every way of finding things in `table` against `expected`, its text, where
// `origin[i]` is the offset in the original text of byte i, or -1 for inserted bytes.
void ExpectFinds(const PieceTable& table, const std::string& expected, const std::vector<long>& origin,
                 std::mt19937& rng) {
  ASSERT_EQ(Whole(table), expected);
  ASSERT_EQ(table.Size(), expected.size());
  std::size_t position = 0;
  for (std::size_t chunk = 0; chunk < table.ChunkCount(); ++chunk) {
    ASSERT_EQ(table.ChunkStart(chunk), position);
    for (const PieceTable::Piece& piece : table.ChunkPieces(chunk)) {
      ASSERT_LT(piece.begin, piece.end) << "an empty piece";
      position += piece.Size();
    }
  }
  for (int question = 0; question < 12 && !expected.empty(); ++question) {
    // The piece at a position holds the byte there.
    const std::size_t at = rng() % expected.size();
    const PieceTable::Place place = table.Locate(at);
    const PieceTable::Piece& piece = table.At(place);
    ASSERT_LE(place.start, at);
    ASSERT_LT(at, place.start + piece.Size());
    ASSERT_EQ(table.Text(piece)[at - place.start], expected[at]);
    // And the piece of an original byte is where that byte went.
    if (origin[at] >= 0) {
      const PieceTable::Place same = table.LocateOriginal(static_cast<std::size_t>(origin[at]));
      ASSERT_EQ(same.chunk, place.chunk);
      ASSERT_EQ(same.index, place.index);
      ASSERT_EQ(same.start, place.start);
    }
    // Ranges, from a position or from a piece before it.
    const std::size_t from = rng() % (expected.size() + 2);
    const std::size_t to = from + rng() % 40;
    const std::string range = from < expected.size() ? expected.substr(from, to - from) : std::string();
    std::string cut = "kept";
    table.AppendRange(from, to, cut);
    ASSERT_EQ(cut, "kept" + range) << "from " << from << " to " << to;
    if (from < expected.size()) {
      cut.clear();
      table.AppendRange(table.Locate(rng() % (from + 1)), from, to, cut);
      ASSERT_EQ(cut, range);
    }
  }
  // The next "<" and ">" for positions that rise in steps small and large, past the end.
  for (const char byte : {'<', '>'}) {
    PieceTable::ByteFinder finder(table, byte);
    for (std::size_t from = rng() % 3; from <= expected.size() + 2; from += 1 + rng() % (rng() % 4 ? 4 : 200)) {
      const std::size_t found = expected.find(byte, from);
      ASSERT_EQ(finder.From(from), found == std::string::npos ? PieceTable::kNowhere : found)
          << byte << " from " << from;
    }
  }
}

TEST(PieceTableTest, AgreesWithAStringEditedInPlace) {
  std::mt19937 rng(20261216);
  PieceTable table;
  // Markup-like sources: one without "<" or ">", one with several, one of a single byte.
  const PieceTable::SourceId sources[] = {table.AddSource("<a href=u>"), table.AddSource("</a>"),
                                          table.AddSource("plain"), table.AddSource("x>y<z>"),
                                          table.AddSource("<")};
  for (int round = 0; round < 800; ++round) {
    // Now and then a long text, cut into many chunks by many insertions.
    const bool large = round % 10 == 0;
    const std::string original = RandomText(rng, large ? 3000 : 40);
    table.Reset(original, kUnlimitedMemory);
    std::string expected = original;
    std::vector<long> origin(original.size());
    for (std::size_t i = 0; i < origin.size(); ++i) origin[i] = static_cast<long>(i);
    ExpectFinds(table, expected, origin, rng);
    for (int batch = 0; batch < 5; ++batch) {
      // Strictly ascending positions anywhere from the start to the end, piece edges included.
      std::vector<PieceTable::Insertion> insertions;
      const std::size_t step = large && batch % 2 ? 200 : 9;
      for (std::size_t at = rng() % 4; at <= expected.size(); at += 1 + rng() % step) {
        insertions.push_back({at, sources[rng() % std::size(sources)]});
      }
      table.Insert(insertions, kUnlimitedMemory);
      for (auto i = insertions.rbegin(); i != insertions.rend(); ++i) {
        const std::string_view inserted = table.Source(i->source);
        expected.insert(i->at, inserted);
        origin.insert(origin.begin() + static_cast<long>(i->at), inserted.size(), -1);
      }
      SCOPED_TRACE("round " + std::to_string(round) + " batch " + std::to_string(batch));
      ExpectFinds(table, expected, origin, rng);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(PieceTableTest, GrowthStopsAtItsRoom) {
  PieceTable table;
  const PieceTable::SourceId link = table.AddSource("<a>");
  // The index of "<" and ">" counts against the room: a page of tags does not fit in a few bytes.
  const std::string tags(4096, '<');
  EXPECT_THROW(table.Reset(tags, 1024), std::bad_alloc);

  const std::string text(100000, 'x');
  table.Reset(text, kUnlimitedMemory);
  std::vector<PieceTable::Insertion> everywhere;
  for (std::size_t at = 0; at <= text.size(); at += 2) everywhere.push_back({at, link});
  const std::size_t room = table.HeldBytes() + (64 << 10);
  EXPECT_THROW(table.Insert(everywhere, room), std::bad_alloc);
  EXPECT_LE(table.HeldBytes(), room);

  // After a failure the table starts again from a text of its own.
  table.Reset(text, kUnlimitedMemory);
  const std::size_t before = table.HeldBytes();
  table.Insert(everywhere, kUnlimitedMemory);
  EXPECT_EQ(table.Size(), text.size() + 3 * everywhere.size());
  EXPECT_GT(table.HeldBytes(), before + 2 * everywhere.size() * sizeof(PieceTable::Piece));
  table.GiveBackIfLarger(0);
  EXPECT_LT(table.HeldBytes(), 1024u);
}

}  // namespace
}  // namespace quillmere
