// Batches: each clean run stamps its marks with its batch id, and one batch comes out
// alone, byte for byte, whatever the batches around it.

#include "engine/clean/Unlinker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <set>

#include "engine/clean/CleanLinker.h"
#include "tests/support/RandomPage.h"

namespace quillmere {
namespace {

std::string Linked(const std::string& page, const ConversionJob& job, const std::string& batch, std::uint32_t state) {
  CleanLinker linker(job, batch);
  std::string out;
  linker.Link(page, "page.html", state, SIZE_MAX, out);
  return out;
}

std::string Unlinked(const std::string& page, const std::string& batch = {}) {
  std::string out;
  UnlinkMarked(page, out, nullptr, batch);
  return out;
}

TEST(UnlinkerTest, ThreeStackedBatchesComeOutEachAloneInEveryOrder) {
  std::mt19937 random(20261216);
  auto coin = [&] { return std::uniform_int_distribution<int>(0, 1)(random) == 1; };
  const std::vector<std::string> batches = {"20261216T151000Z-s1", "20261216T151000Z-s2", "b3"};
  std::size_t stamped = 0;  // so that the property is not held by pages without links
  for (int round = 0; round < 800; ++round) {
    const std::string page = support::RandomPage(random);
    if (page.find("data-quillmere") != std::string::npos) continue;
    ConversionJob job;
    job.urls = {"/garden.html", "https://x.org/a?b=1&c=2", "u"};
    job.options.mode = LinkingMode::kClean;
    job.options.onlyWithinBody = coin();
    job.options.insertLineBreaks = coin();
    job.options.ignoreCase = coin();
    job.options.maxPerKeyword = static_cast<std::size_t>(random() % 3);
    // Each run its own keywords, so that each adds links of its own.
    std::vector<std::string> states = {page};
    std::uint32_t state = 0;
    for (const std::string& batch : batches) {
      job.keywords = support::RandomKeywords(random, 8);
      state = static_cast<std::uint32_t>(random());
      states.push_back(Linked(states.back(), job, batch, state));
    }
    const std::string& all = states.back();
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << testing::PrintToString(page));
    stamped += all.find("data-quillmere=\"b3\"") != std::string::npos;
    // The page with the batches of a set taken out, whichever order they came out in.
    std::map<std::set<std::string>, std::string> without;
    std::vector<std::size_t> order = {0, 1, 2};
    do {
      std::string state = all;
      std::set<std::string> out;
      for (const std::size_t b : order) {
        state = Unlinked(state, batches[b]);
        out.insert(batches[b]);
        const auto [it, added] = without.emplace(out, state);
        ASSERT_EQ(it->second, state) << "another order gave other bytes";
      }
    } while (std::next_permutation(order.begin(), order.end()));
    // Taking out the last batches gives back the state before them; all, the page.
    EXPECT_EQ(without.at({batches[2]}), states[2]);
    EXPECT_EQ(without.at({batches[1], batches[2]}), states[1]);
    EXPECT_EQ(without.at({batches[0], batches[1], batches[2]}), page);
    // Each batch's marks go with it alone: the others' stay, counted as before.
    for (const std::string& batch : batches) {
      const std::string rest = without.at({batch});
      for (const std::string& other : batches) {
        const std::string mark = "data-quillmere=\"" + other + "\"";
        auto count = [&](const std::string& text) {
          std::size_t n = 0;
          for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++n;
          return n;
        };
        EXPECT_EQ(count(rest), other == batch ? 0 : count(all)) << batch << " out, marks of " << other;
      }
    }
    // Without a batch, every mark.
    EXPECT_EQ(Unlinked(all), page);
    // A further run over the output changes nothing: the links of every batch count.
    EXPECT_EQ(Linked(all, job, "b4", state), all);
  }
  EXPECT_GT(stamped, 100u);
}

TEST(UnlinkerTest, UnstampedMarksComeOutWithEveryMarkButWithNoBatch) {
  const std::string page = "<a href=x data-quillmere>old</a> <br data-quillmere> <a href=y data-quillmere=\"b1\">new</a>"
                           "<br DATA-QUILLMERE='b1'> <a href=z data-quillmere=b2>other</a>";
  EXPECT_EQ(Unlinked(page), "old  new other");
  EXPECT_EQ(Unlinked(page, "b1"), "<a href=x data-quillmere>old</a> <br data-quillmere> new <a href=z data-quillmere=b2>other</a>");
  EXPECT_EQ(Unlinked(page, "b"), page);
}

}  // namespace
}  // namespace quillmere
