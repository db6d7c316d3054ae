#pragma once
// Growth of text and arrays within a memory room: each check throws std::bad_alloc
// instead of letting the old and the new storage together, while the bytes move, pass
// the room, so that a caller's handler for an exhausted allocator also reports a budget
// that is used up.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace quillmere {

// The room given where no budget applies (tests, tools).
inline constexpr std::size_t kUnlimitedMemory = SIZE_MAX;

// `room` less `used`, never below zero.
inline std::size_t RoomLeft(std::size_t room, std::size_t used) { return room > used ? room - used : 0; }

// Readies `text` to hold `size` bytes, growing it as std::string does (at least doubling)
// but so that its old and new storage together, during the move, stay within `room`.
void GrowText(std::string& text, std::size_t size, std::size_t room);
// The same, costing a comparison when `text` has the room already.
inline void ReserveWithin(std::string& text, std::size_t size, std::size_t room) {
  if (size > text.capacity()) GrowText(text, size, room);
}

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
