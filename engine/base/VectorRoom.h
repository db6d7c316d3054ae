#pragma once
// Growth of an array within a memory room, as ReserveWithin (MemoryBudget.h) does for text:
// throws std::bad_alloc rather than let the old and the new storage together pass the room.

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace quillmere {

// Readies `items` to hold `count` items, at least doubling as a vector does, but so that
// its old and new storage, while the items move, take at most `room` bytes. Costs a
// comparison when `items` has the room already.
template <typename T>
void ReserveItemsWithin(std::vector<T>& items, std::size_t count, std::size_t room) {
  if (count <= items.capacity()) return;
  const std::size_t old = items.capacity();
  const std::size_t most = room / sizeof(T);
  if (most < old || count > most - old) throw std::bad_alloc();
  items.reserve(std::min(std::max(count, 2 * old), most - old));
}

// The bytes `items` holds in storage.
template <typename T>
std::size_t StorageBytes(const std::vector<T>& items) {
  return items.capacity() * sizeof(T);
}

}  // namespace quillmere
