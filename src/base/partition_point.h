// A binary search over anything indexed, as std::partition_point is over a
// range: the table's arrays hand out items, not iterators.
#pragma once

#include <cstddef>

namespace lyraskein {

// The index of the first of items [0, size) for which `before` is false;
// `before` must be true for a prefix of them and false after.
template <typename Items, typename Before>
std::size_t PartitionPoint(const Items& items, std::size_t size, Before before) {
  std::size_t low = 0;
  while (size > 0) {
    const std::size_t half = size / 2;
    if (before(items[low + half])) {
      low += half + 1;
      size -= half + 1;
    } else {
      size = half;
    }
  }
  return low;
}

}  // namespace lyraskein
