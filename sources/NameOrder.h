#pragma once
// The order a run takes names in: without regard to ASCII case, by the user's locale
// (the C locale compares the bytes of the lower-cased names); equal names keep their
// order.

#include <cstddef>
#include <string>
#include <vector>

namespace quillmere {

// The positions of `names` in that order. Throws std::bad_alloc.
std::vector<std::size_t> NameOrder(const std::vector<std::string>& names);

// Sorts `names` in that order. Throws std::bad_alloc, leaving `names` as it was, when
// there is no room for the sort.
void SortNames(std::vector<std::string>& names);

}  // namespace quillmere
