// An array that grows in blocks of memory that never move, so that growing
// copies nothing and references into it stay valid.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "base/memory_blocks.h"

namespace lyraskein {

// Items appended in blocks that never move: growing never copies what is
// already there (a doubling vector would hold old and new at once, three
// times the items at its peak) and references into it stay valid.
// REQUIRES: T is trivially copyable.
template <typename T>
class BlockArray {
 public:
  // Blocks of as many items as the source's block size holds, rounded down
  // to a power of two, and never fewer than 4096.
  explicit BlockArray(BlockSource& memory = HeapBlocks())
      : memory_(&memory), shift_(ShiftFor(memory.BlockSize())) {}

  void push_back(const T& item) {
    if (size_ == blocks_.size() << shift_) blocks_.push_back(memory_->Take(sizeof(T) << shift_));
    (*this)[size_++] = item;
  }
  T& operator[](std::size_t i) { return Block(i >> shift_)[i & Mask()]; }
  const T& operator[](std::size_t i) const { return Block(i >> shift_)[i & Mask()]; }
  std::size_t size() const { return size_; }
  // Keeps the first `count` items and gives back the blocks past them.
  void Truncate(std::size_t count) {
    size_ = std::min(size_, count);
    blocks_.resize((size_ + Mask()) >> shift_);
  }

 private:
  static_assert(std::is_trivially_copyable_v<T>);
  static constexpr unsigned kLeastShift = 12;  // 4096 items

  // The power of two of the items a block of `bytes` holds, rounded down;
  // a source's block smaller than an item holds one.
  static unsigned ShiftFor(std::size_t bytes) {
    const std::size_t items = std::max<std::size_t>(bytes / sizeof(T), 1);
    return std::max(kLeastShift, static_cast<unsigned>(std::bit_width(items)) - 1);
  }

  T* Block(std::size_t b) const { return reinterpret_cast<T*>(blocks_[b].data()); }
  std::size_t Mask() const { return (std::size_t{1} << shift_) - 1; }

  BlockSource* memory_;
  std::vector<MemoryBlock> blocks_;
  std::size_t size_ = 0;
  unsigned shift_;
};

}  // namespace lyraskein
