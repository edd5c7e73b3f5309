#include "base/partition_point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace lyraskein {

namespace {

TEST(PartitionPoint, FindsTheFirstItemPastThePrefixAsTheStandardSearchDoes) {
  // Every size up to 40 and every place the prefix can end, against
  // std::partition_point; only the first `size` items are looked at.
  for (std::size_t size = 0; size <= 40; ++size) {
    for (std::size_t prefix = 0; prefix <= size; ++prefix) {
      SCOPED_TRACE(testing::Message() << size << " items, " << prefix << " before");
      std::vector<int> items(size + 3, 0);
      for (std::size_t i = 0; i < prefix; ++i) items[i] = 1;
      for (std::size_t i = size; i < items.size(); ++i) items[i] = 1;  // past the end
      const auto before = [](int item) { return item == 1; };
      const std::size_t expected = static_cast<std::size_t>(
          std::partition_point(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(size),
                               before) -
          items.begin());
      EXPECT_EQ(PartitionPoint(items, size, before), expected);
      EXPECT_EQ(expected, prefix);
    }
  }
}

}  // namespace
}  // namespace lyraskein
