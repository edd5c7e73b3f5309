/*
 * Checks how BlockArray takes and gives back memory as it grows and shrinks. The tests back it
 * with a source that logs the size of each block asked for and counts those still held, so growth
 * shows in the log and release in the count. The source is declared before the array and so
 * outlives it, as blocks are handed back to it.
 */
#include "base/block_array.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/memory_blocks.h"

namespace lyraskein {
namespace {

// Heap blocks of a chosen best size, counted as they are taken and given back.
class CountingBlocks : public BlockSource {
 public:
  explicit CountingBlocks(std::size_t blockSize) : blockSize_(blockSize) {}
  std::size_t BlockSize() const override { return blockSize_; }
  MemoryBlock Take(std::size_t size) override {
    ++held;
    sizes.push_back(size);
    return MemoryBlock(new char[size], size, this);
  }
  int held = 0;
  std::vector<std::size_t> sizes;

 private:
  void Give(char* data, std::size_t) noexcept override {
    delete[] data;
    --held;
  }
  std::size_t blockSize_;
};

TEST(BlockArray, GrowsABlockAtATimeAndNeverMovesAnItem) {
  CountingBlocks blocks(1);  // smaller than an item: still 4096 items a block
  {
    BlockArray<std::uint32_t> items(blocks);
    items.push_back(7);
    const std::uint32_t* first = &items[0];
    for (std::uint32_t i = 1; i < 3 * 4096 + 1; ++i) items.push_back(i);
    EXPECT_EQ(&items[0], first);
    EXPECT_EQ(items[0], 7u);
    EXPECT_EQ(items[4095], 4095u);
    EXPECT_EQ(items[4096], 4096u);
    EXPECT_EQ(items[3 * 4096], 3u * 4096);
    EXPECT_EQ(items.size(), 3u * 4096 + 1);
    // 12,289 items fill three blocks of 4096 and put a single item in a fourth.
    EXPECT_EQ(blocks.held, 4);
    EXPECT_EQ(blocks.sizes, std::vector<std::size_t>(4, 4096 * sizeof(std::uint32_t)));
  }
  // The inner scope has destroyed the array while its source still lives, so the count can be
  // read.
  EXPECT_EQ(blocks.held, 0);
}

TEST(BlockArray, TakesAsManyItemsABlockAsTheSourcesSizeHoldsRoundedDown) {
  // 1 MB holds 131,072 items of 8 bytes (2^17), and 2^17 + 1 needs a second block.
  CountingBlocks blocks(1'048'576);
  BlockArray<std::uint64_t> items(blocks);
  for (std::uint64_t i = 0; i <= 131'072; ++i) items.push_back(i);
  EXPECT_EQ(blocks.sizes, (std::vector<std::size_t>{1'048'576, 1'048'576}));
  // The block asked for is 65,536 * 8 = 524,288 bytes, not the source's full size; the loop's last
  // item forces the second one.
  CountingBlocks odd(1'000'000);  // 125,000 items, rounded down to 2^16
  BlockArray<std::uint64_t> fewer(odd);
  for (std::uint64_t i = 0; i <= 65'536; ++i) fewer.push_back(i);
  EXPECT_EQ(odd.sizes, (std::vector<std::size_t>{524'288, 524'288}));
}

TEST(BlockArray, TruncateKeepsTheFirstItemsAndGivesBackTheBlocksPastThem) {
  CountingBlocks blocks(1);
  BlockArray<std::uint32_t> items(blocks);
  for (std::uint32_t i = 0; i < 3 * 4096; ++i) items.push_back(i);
  // One full block and one item more: the second block has to stay, only the third goes back.
  items.Truncate(4097);
  EXPECT_EQ(items.size(), 4097u);
  EXPECT_EQ(blocks.held, 2);
  EXPECT_EQ(items[4096], 4096u);
  items.Truncate(5000);  // no longer than it is: nothing changes
  EXPECT_EQ(items.size(), 4097u);
  items.push_back(1);
  EXPECT_EQ(items[4097], 1u);
  items.Truncate(0);
  EXPECT_EQ(items.size(), 0u);
  EXPECT_EQ(blocks.held, 0);
}

}  // namespace
}  // namespace lyraskein
