#include "engine/base/Growth.h"

namespace quillmere {

void GrowText(std::string& text, std::size_t size, std::size_t room) {
  const std::size_t old = text.capacity();
  if (size > RoomLeft(room, old)) throw std::bad_alloc();
  // reserve() on the text itself would at least double it, past the room near its end;
  // a fresh string gets exactly what it asks for.
  std::string grown;
  grown.reserve(std::min(std::max(size, 2 * old), room - old));
  grown.append(text);
  text.swap(grown);
}

}  // namespace quillmere
