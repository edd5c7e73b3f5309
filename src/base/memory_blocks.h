// Where a run's largest buffers take their memory from. The conversion
// takes what it is handed; which source that is (the heap, or the system's
// large pages) is the edge's choice.
#pragma once

#include <cstddef>
#include <utility>

namespace lyraskein {

class BlockSource;

// A block of memory whose bytes are not set, given back to its source when
// destroyed.
class MemoryBlock {
 public:
  MemoryBlock() = default;
  MemoryBlock(char* data, std::size_t size, BlockSource* source)
      : data_(data), size_(size), source_(source) {}
  ~MemoryBlock() { Release(); }
  MemoryBlock(MemoryBlock&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        source_(std::exchange(other.source_, nullptr)) {}
  MemoryBlock& operator=(MemoryBlock&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      source_ = std::exchange(other.source_, nullptr);
    }
    return *this;
  }
  MemoryBlock(const MemoryBlock&) = delete;
  MemoryBlock& operator=(const MemoryBlock&) = delete;

  char* data() const { return data_; }

 private:
  void Release();

  char* data_ = nullptr;
  std::size_t size_ = 0;  // as the source gave it
  BlockSource* source_ = nullptr;
};

// Gives out blocks of memory. A source outlives every block it gives.
class BlockSource {
 public:
  // The size of block the source gives best: an arena or an array that
  // grows a block at a time takes blocks of this size.
  virtual std::size_t BlockSize() const = 0;
  // A block of at least `size` bytes. Throws std::bad_alloc when there is
  // no memory for it.
  virtual MemoryBlock Take(std::size_t size) = 0;

 protected:
  ~BlockSource() = default;

 private:
  friend class MemoryBlock;
  // Takes back a block this source gave, with the size it gave it with.
  virtual void Give(char* data, std::size_t size) noexcept = 0;
};

inline void MemoryBlock::Release() {
  if (source_ != nullptr) source_->Give(data_, size_);
  data_ = nullptr;
  size_ = 0;
  source_ = nullptr;
}

// Blocks of 64 KiB or more from the heap: the source of a run that chooses none.
BlockSource& HeapBlocks();

}  // namespace lyraskein
