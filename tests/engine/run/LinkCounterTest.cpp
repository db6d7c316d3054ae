// The links a worker counts, and the text around each that the report shows.

#include "engine/run/LinkCounter.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(LinkCounterTest, TheTextAroundALinkHoldsWholeCharactersOnly) {
  LinkCounter counter(1, true);
  counter.BeginFile();
  counter.NextLine();
  // The text a linker hands over may itself be cut inside a character at either end.
  const std::string text = "\xa9 d\xc3\xa9j\xc3\xa0 vu garden \xe2\x80\x94 caf\xc3";
  const std::size_t at = text.find("garden");
  counter.Record(0, 0, text, at, 6);
  // And the window of kLinkContextBytes around it may fall inside one.
  const std::string wide = "\xc3\xa9" + std::string(29, 'x') + "garden" + std::string(29, 'y') + "\xc3\xa9zzz";
  counter.Record(0, 0, wide, 31, 6);
  const LinkCounter::FileLinks links = counter.TakeFile();
  ASSERT_EQ(links.records.size(), 2u);
  EXPECT_EQ(links.records[0].context, " d\xc3\xa9j\xc3\xa0 vu garden \xe2\x80\x94 caf");
  EXPECT_EQ(links.records[1].context, std::string(29, 'x') + "garden" + std::string(29, 'y'));
}

}  // namespace
}  // namespace quillmere
