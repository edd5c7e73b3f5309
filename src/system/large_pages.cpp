#include "system/large_pages.h"

#include <cstdint>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace lyraskein {

namespace {

#if defined(__linux__) && defined(MADV_HUGEPAGE)

// `size` bytes at a 2 MiB boundary, advised to large pages and made resident
// at once: one call rather than a fault per page. Null on failure.
char* MapLargePages(std::size_t size) {
  constexpr std::uintptr_t kAlign = kLargePageSize;
  // A large page needs an aligned address: map one page more and trim.
  void* mapped =
      ::mmap(nullptr, size + kAlign, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (begin + kAlign - 1) & ~(kAlign - 1);
  if (aligned != begin) ::munmap(mapped, aligned - begin);
  const std::uintptr_t tail = begin + size + kAlign - (aligned + size);
  if (tail != 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  auto* data = reinterpret_cast<char*>(aligned);
  // Only advice: without it the pages are 4 KiB ones, resident all the same.
  ::madvise(data, size, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  ::madvise(data, size, MADV_POPULATE_WRITE);
#endif
  return data;
}

// A block of `size` bytes: from the heap when under a page (`mapped` 0),
// mapped otherwise (`mapped` its rounded size).
char* Acquire(std::size_t size, std::size_t& mapped) {
  if (size < kLargePageSize) {
    mapped = 0;
    return new char[size];
  }
  const std::size_t rounded = (size + kLargePageSize - 1) & ~(kLargePageSize - 1);
  char* data = MapLargePages(rounded);
  if (data == nullptr) throw std::bad_alloc();
  mapped = rounded;
  return data;
}

void GiveBack(char* data, std::size_t mapped) noexcept {
  if (mapped != 0) {
    ::munmap(data, mapped);
  } else {
    delete[] data;
  }
}

#else

char* Acquire(std::size_t size, std::size_t& mapped) {
  mapped = 0;
  return new char[size];
}

void GiveBack(char* data, std::size_t) noexcept { delete[] data; }

#endif

// A block keeps its mapped size (0 for one from the heap) as its size, for
// giving it back.
class LargePageSource final : public BlockSource {
 public:
  std::size_t BlockSize() const override { return kLargePageSize; }
  MemoryBlock Take(std::size_t size) override {
    std::size_t mapped = 0;
    char* data = Acquire(size, mapped);
    return MemoryBlock(data, mapped, this);
  }

 private:
  void Give(char* data, std::size_t mapped) noexcept override { GiveBack(data, mapped); }
};

}  // namespace

BlockSource& LargePageBlocks() {
  static LargePageSource source;
  return source;
}

#if defined(__linux__) && defined(MADV_HUGEPAGE)

bool LargePagesOffered() {
  // "always [madvise] never": the word in brackets is the setting.
  const int fd = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[128] = {};
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  return got > 0 && std::strstr(text, "[never]") == nullptr;
}

#else

bool LargePagesOffered() { return false; }

#endif

}  // namespace lyraskein
