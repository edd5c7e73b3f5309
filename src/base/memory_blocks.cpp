#include "base/memory_blocks.h"

namespace lyraskein {

namespace {

class Heap final : public BlockSource {
 public:
  std::size_t BlockSize() const override { return std::size_t{1} << 16; }
  MemoryBlock Take(std::size_t size) override { return MemoryBlock(new char[size], size, this); }

 private:
  void Give(char* data, std::size_t) noexcept override { delete[] data; }
};

}  // namespace

BlockSource& HeapBlocks() {
  static Heap heap;
  return heap;
}

}  // namespace lyraskein
