// Texts a run makes, kept where views of them stay valid.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/memory_blocks.h"

namespace lyraskein {

// Texts a run makes rather than finds in its input, in blocks that never
// move: a view of a text stays valid for as long as the arena lives.
class TextArena {
 public:
  // Blocks of the source's size, or larger for a longer text.
  explicit TextArena(BlockSource& memory = HeapBlocks()) : memory_(&memory) {}

  // Room for `size` bytes after all the others. Inline: the table copies
  // every text it keeps.
  char* Allocate(std::size_t size) {
    if (size > static_cast<std::size_t>(end_ - next_)) return AllocateFallback(size);
    char* start = next_;
    next_ += size;
    return start;
  }
  // A copy of `text` in the arena.
  std::string_view Copy(std::string_view text) {
    if (text.empty()) return {};
    char* start = Allocate(text.size());
    CopyBytes(start, text.data(), text.size());
    return {start, text.size()};
  }

 private:
  char* AllocateFallback(std::size_t size);

  BlockSource* memory_;
  std::vector<MemoryBlock> blocks_;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace lyraskein
