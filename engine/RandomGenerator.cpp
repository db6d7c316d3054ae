/*
 * Turns the clock's tick count into a seed; the cast keeps it modulo 2^32.
 */
#include "engine/RandomGenerator.h"

#include <chrono>

namespace quillmere {

std::uint32_t RandomGenerator::ClockSeed() {
  const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  return static_cast<std::uint32_t>(ticks);
}

}  // namespace quillmere
