#pragma once
// The run's random generator: a 32-bit linear congruential generator,
// state := state * 134775813 + 1 (mod 2^32). Seeded once per run.

#include <cstdint>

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

  static constexpr std::uint32_t kMultiplier = 134775813u;
  static constexpr std::uint32_t kIncrement = 1u;

 private:
  std::uint32_t state_;
};

}  // namespace quillmere
