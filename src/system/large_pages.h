// Memory for the run's largest buffers, in 2 MiB pages where the system
// offers them. On the virtual machine the benchmark runs on, a 4 KiB page
// costs some 12 us when first written (a fault) and some 2 us when a mapped
// file's page is first read (an exit to the host, where the guest sees no
// fault): a 35 MB song spent a third of its run on them. A 2 MiB page costs
// some 0.2 ms, 4 ms where the host has yet to back it, for 512 times the
// memory.
#pragma once

#include <cstddef>

#include "base/memory_blocks.h"

namespace lyraskein {

// A large page's size: a block of this size or more comes from the system
// in such pages, where it has them, resident from the start and rounded up
// to whole pages; take one only where that much may go unused. A smaller
// block comes from the heap.
inline constexpr std::size_t kLargePageSize = std::size_t{2} << 20;

// The input size from which a run takes large pages for its input and its
// texts. Each may leave up to 2 MB unused, which the memory target (1.5
// times the input, plus 4 MB) affords from here on but not for an input of
// some 4 MB with a large table, such as 99,999 time signatures.
inline constexpr std::size_t kLargePagesInput = 8'000'000;

// Blocks in large pages: for a run whose buffers are large enough that their
// 4 KiB pages cost more than the up to 2 MiB each block may leave unused.
// A block's memory is not set. Take throws std::bad_alloc when there is no
// memory for it.
BlockSource& LargePageBlocks();

// True when the system may back memory with 2 MiB pages at all: where it
// won't, a large buffer is better mapped from a file than filled by copying.
bool LargePagesOffered();

}  // namespace lyraskein
