// The piece table against a string edited the same way: its text, ranges cut out of it,
// the next "<" and ">" after a position, and growth that stops at its room.

#include "engine/PieceTable.h"

#include <gtest/gtest.h>

#include <new>
#include <random>

#include "engine/MemoryBudget.h"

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

TEST(PieceTableTest, AgreesWithAStringEditedInPlace) {
  std::mt19937 rng(20261216);
  PieceTable table;
  // Markup-like sources, one without "<" or ">", one with several, one of a single byte.
  const PieceTable::SourceId sources[] = {table.AddSource("<a href=u>"), table.AddSource("</a>"),
                                          table.AddSource("plain"), table.AddSource("x>y<z>"),
                                          table.AddSource("<")};
  for (int round = 0; round < 3000; ++round) {
    const std::string original = RandomText(rng, 40);
    table.Reset(original, kUnlimitedMemory);
    std::string expected = original;
    for (int batch = 0; batch < 4; ++batch) {
      // Strictly ascending positions anywhere from the start to the end, piece edges included.
      std::vector<PieceTable::Insertion> insertions;
      for (std::size_t at = rng() % 4; at <= expected.size(); at += 1 + rng() % 9) {
        insertions.push_back({at, sources[rng() % std::size(sources)]});
      }
      table.Insert(insertions, kUnlimitedMemory);
      for (auto i = insertions.rbegin(); i != insertions.rend(); ++i) {
        expected.insert(i->at, table.Source(i->source));
      }
      ASSERT_EQ(Whole(table), expected) << "round " << round << " batch " << batch;
      ASSERT_EQ(table.Size(), expected.size());

      // Ranges, looked for from any piece.
      const auto pieces = table.Pieces();
      std::vector<std::size_t> starts;
      std::size_t position = 0;
      for (const PieceTable::Piece& piece : pieces) {
        ASSERT_LT(piece.begin, piece.end) << "an empty piece";
        starts.push_back(position);
        position += piece.Size();
      }
      for (int range = 0; range < 8 && !pieces.empty(); ++range) {
        const std::size_t from = rng() % (expected.size() + 2);
        const std::size_t to = from + rng() % 12;
        const std::size_t hint = rng() % pieces.size();
        std::string cut = "kept";
        table.AppendRange(hint, starts[hint], from, to, cut);
        ASSERT_EQ(cut, "kept" + (from < expected.size() ? expected.substr(from, to - from) : std::string()))
            << "from " << from << " to " << to << " hint " << hint;
      }

      // The next "<" and ">" for rising positions, past the end too.
      for (const char byte : {'<', '>'}) {
        PieceTable::ByteFinder finder(table, byte);
        for (std::size_t from = rng() % 3; from <= expected.size() + 2; from += rng() % 5) {
          const std::size_t found = expected.find(byte, from);
          ASSERT_EQ(finder.From(from), found == std::string::npos ? PieceTable::kNowhere : found)
              << byte << " from " << from << " in " << expected;
        }
      }
    }
  }
}

TEST(PieceTableTest, GrowthStopsAtItsRoomAndLeavesTheTextAsItWas) {
  PieceTable table;
  const PieceTable::SourceId link = table.AddSource("<a>");
  // The index of "<" and ">" counts against the room: a page of tags does not fit in a few bytes.
  const std::string tags(4096, '<');
  EXPECT_THROW(table.Reset(tags, 1024), std::bad_alloc);

  const std::string text(1000, 'x');
  table.Reset(text, kUnlimitedMemory);
  std::vector<PieceTable::Insertion> everywhere;
  for (std::size_t at = 0; at <= text.size(); at += 2) everywhere.push_back({at, link});
  EXPECT_THROW(table.Insert(everywhere, table.HeldBytes() + 1024), std::bad_alloc);
  EXPECT_EQ(Whole(table), text);

  const std::size_t before = table.HeldBytes();
  table.Insert(everywhere, kUnlimitedMemory);
  EXPECT_EQ(table.Size(), text.size() + 3 * everywhere.size());
  EXPECT_GT(table.HeldBytes(), before);
  table.GiveBackIfLarger(0);
  EXPECT_EQ(table.HeldBytes(), 0u);
}

}  // namespace
}  // namespace quillmere
