/*
 * Sorts positions by lower-cased keys, then moves the strings into that sequence in a second step.
 */
#include "sources/NameOrder.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "engine/base/Text.h"

namespace quillmere {

std::vector<std::size_t> NameOrder(const std::vector<std::string>& names) {
  // Each name is lower-cased once, not at every comparison.
  std::vector<std::string> keys;
  keys.reserve(names.size());
  for (const std::string& name : names) keys.push_back(LowerAscii(name));
  std::vector<std::size_t> order(names.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // For "b", "A", "a" the keys "a" and "a" tie and stay in input order, giving 1, 2, 0.
  std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) {
    return std::strcoll(keys[a].c_str(), keys[b].c_str()) < 0;
  });
  return order;
}

void SortNames(std::vector<std::string>& names) {
  const std::vector<std::size_t> order = NameOrder(names);
  std::vector<std::string> sorted;
  // The last allocation comes before the first move, so a std::bad_alloc still finds `names`
  // whole.
  sorted.reserve(names.size());
  for (const std::size_t i : order) sorted.push_back(std::move(names[i]));
  names = std::move(sorted);
}

}  // namespace quillmere
