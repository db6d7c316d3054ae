#pragma once
// The run's random generator: a 32-bit linear congruential generator,
// state := state * 134775813 + 1 (mod 2^32). Seeded once per run.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmere {

class RandomGenerator {
 public:
  explicit RandomGenerator(std::uint32_t seed) : state_(seed) {}

  // Low 32 bits of the high-resolution clock, for a run that was given no seed.
  static std::uint32_t ClockSeed();

  // Advances the state once and returns an index from 0 to n - 1: the upper 32 bits of
  // the 64-bit product n * new state. A draw over 0 items yields 0 and still advances.
  std::uint32_t Draw(std::uint32_t n) {
    state_ = state_ * kMultiplier + kIncrement;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(n) * state_) >> 32);
  }

  std::uint32_t State() const { return state_; }
  void SetState(std::uint32_t state) { state_ = state; }

  // Advances the state as `draws` draws would, in O(log draws).
  void Skip(std::uint64_t draws);

  static constexpr std::uint32_t kMultiplier = 134775813u;
  static constexpr std::uint32_t kIncrement = 1u;

 private:
  std::uint32_t state_;
};

// The state after j steps from state s is A_j * s + C_j (mod 2^32). The table holds A_j
// and C_j for j = 0..steps, so that the state after any of those counts is one
// multiplication and one addition away.
class DrawJumps {
 public:
  explicit DrawJumps(std::size_t steps);

  std::uint32_t StateAfter(std::uint32_t state, std::size_t steps) const {
    return multiplier_[steps] * state + increment_[steps];
  }

 private:
  std::vector<std::uint32_t> multiplier_;
  std::vector<std::uint32_t> increment_;
};

}  // namespace quillmere
