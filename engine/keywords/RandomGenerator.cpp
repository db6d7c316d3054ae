#include "engine/keywords/RandomGenerator.h"

#include <chrono>

namespace quillmere {

std::uint32_t RandomGenerator::ClockSeed() {
  const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  return static_cast<std::uint32_t>(ticks);
}

void RandomGenerator::Skip(std::uint64_t draws) {
  // Compose the step x -> a*x + c with itself by squaring: (a, c) applied twice is
  // (a*a, a*c + c).
  std::uint32_t a = kMultiplier;
  std::uint32_t c = kIncrement;
  while (draws != 0) {
    if (draws & 1) state_ = a * state_ + c;
    c = a * c + c;
    a = a * a;
    draws >>= 1;
  }
}

DrawJumps::DrawJumps(std::size_t steps) : multiplier_(steps + 1), increment_(steps + 1) {
  multiplier_[0] = 1;
  increment_[0] = 0;
  for (std::size_t j = 1; j <= steps; ++j) {
    multiplier_[j] = multiplier_[j - 1] * RandomGenerator::kMultiplier;
    increment_[j] = increment_[j - 1] * RandomGenerator::kMultiplier + RandomGenerator::kIncrement;
  }
}

}  // namespace quillmere
