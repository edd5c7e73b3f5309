#include "base/text_arena.h"

#include <algorithm>

namespace lyraskein {

char* TextArena::AllocateFallback(std::size_t size) {
  const std::size_t blockSize = std::max(memory_->BlockSize(), size);
  blocks_.push_back(memory_->Take(blockSize));
  next_ = blocks_.back().data() + size;
  end_ = blocks_.back().data() + blockSize;
  return blocks_.back().data();
}

}  // namespace lyraskein
