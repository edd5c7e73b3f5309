#include "large_pages.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace lyraskein {

#if defined(__linux__) && defined(MADV_HUGEPAGE)

namespace {

// `size` bytes at a 2 MiB boundary, advised to large pages and made resident
// at once: one call rather than a fault per page. Null on failure.
char* MapLargePages(std::size_t size) {
  constexpr std::uintptr_t kAlign = LargePages::kPageSize;
  // A large page needs an aligned address: map one page more and trim.
  void* mapped = ::mmap(nullptr, size + kAlign, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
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

}  // namespace

LargePages::LargePages(std::size_t size) {
  if (size < kPageSize) {
    data_ = new char[size];
    return;
  }
  const std::size_t rounded = (size + kPageSize - 1) & ~(kPageSize - 1);
  data_ = MapLargePages(rounded);
  if (data_ == nullptr) throw std::bad_alloc();
  mappedSize_ = rounded;
}

void LargePages::Release() {
  if (mappedSize_ != 0) {
    ::munmap(data_, mappedSize_);
  } else {
    delete[] data_;
  }
  data_ = nullptr;
  mappedSize_ = 0;
}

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

LargePages::LargePages(std::size_t size) : data_(new char[size]) {}

void LargePages::Release() {
  delete[] data_;
  data_ = nullptr;
}

bool LargePagesOffered() { return false; }

#endif

LargePages::~LargePages() { Release(); }

LargePages::LargePages(LargePages&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      mappedSize_(std::exchange(other.mappedSize_, 0)) {}

LargePages& LargePages::operator=(LargePages&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    mappedSize_ = std::exchange(other.mappedSize_, 0);
  }
  return *this;
}

}  // namespace lyraskein
