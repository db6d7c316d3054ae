/*
 * Pins the generator's exact sequence: a draw first steps the 32-bit state, then multiplies the
 * new state by the range and keeps the bits above the low 32.
 */
#include "engine/keywords/RandomGenerator.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(RandomGeneratorTest, StepsAndDrawsMatchHandComputedValues) {
  RandomGenerator random(0);
  EXPECT_EQ(random.Draw(10), 0u);
  EXPECT_EQ(random.State(), 1u);
  EXPECT_EQ(random.Draw(10), 0u);
  EXPECT_EQ(random.State(), 134775814u);
  EXPECT_EQ(random.Draw(10), 8u);  // 10 * 3698175007 >> 32
  EXPECT_EQ(random.State(), 3698175007u);
  EXPECT_EQ(random.Draw(3), 0u);
  EXPECT_EQ(random.State(), 870078620u);
}

TEST(RandomGeneratorTest, StateWrapsAtThirtyTwoBits) {
  RandomGenerator random(0xFFFFFFFFu);
  // The seed acts as -1, so the step gives 1 - 134775813 modulo 2^32; five times that, shifted
  // right by 32, is 4.
  EXPECT_EQ(random.Draw(5), 4u);
  EXPECT_EQ(random.State(), 4160191484u);
}

TEST(RandomGeneratorTest, DrawOverNothingYieldsZeroAndStillAdvances) {
  RandomGenerator random(7);
  EXPECT_EQ(random.Draw(0), 0u);
  // 7 * 134775813 + 1, the state the next draw steps from.
  EXPECT_EQ(random.State(), 943430692u);
  EXPECT_EQ(random.Draw(2), 1u);
  EXPECT_EQ(random.State(), 3603733685u);
}

}  // namespace
}  // namespace quillmere
