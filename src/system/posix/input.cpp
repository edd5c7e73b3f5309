// The POSIX system layer's input: a file read into large pages or read as a
// stream, a pipe read whole, and a small file mapped (the mapping and its
// guard are apart).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/input.h"
#include "system/large_pages.h"
#include "system/platform_rules.h"
#include "system/posix/posix_platform.h"

namespace lyraskein::posix {

void CheckFileUnchanged(int fd, const struct stat& info, bool whole, const std::string& path) {
  struct stat now;
  const bool same = whole && ::fstat(fd, &now) == 0 && now.st_size == info.st_size &&
                    now.st_mtim.tv_sec == info.st_mtim.tv_sec &&
                    now.st_mtim.tv_nsec == info.st_mtim.tv_nsec;
  if (!same) ReadFailure(path + ": changed while it was read");
}

namespace {

// A regular file read whole rather than mapped (a run over many songs reads
// its inputs) is the one large buffer of such a run. Where every page fault
// is costly (a virtual machine), taking it in 2 MiB pages rather than 4 KiB
// ones, and mapping all of it in one call rather than a fault at a time,
// read a 35 MB event list in 17 ms instead of 230 ms (the 2 MiB pages alone:
// 25 ms; the one call alone: 130 ms; medians of 9 on a 2-core virtual
// machine, Linux 6.18). Only advice: a system without either reads it all
// the same.
void PrepareLargeBuffer(std::string& buffer) {
  const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
  const std::uintptr_t end = begin + buffer.capacity();
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const std::uintptr_t firstHuge = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t lastHuge = end & ~(kHugePage - 1);
  if (lastHuge > firstHuge) {
    ::madvise(reinterpret_cast<void*>(firstHuge), lastHuge - firstHuge, MADV_HUGEPAGE);
  }
#endif
#ifdef MADV_POPULATE_WRITE
  // Whole pages only: the block's first and last pages are shared with the allocator.
  constexpr std::uintptr_t kPage = 4096;
  const std::uintptr_t firstPage = (begin + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t lastPage = end & ~(kPage - 1);
  if (lastPage > firstPage) {
    ::madvise(reinterpret_cast<void*>(firstPage), lastPage - firstPage, MADV_POPULATE_WRITE);
  }
#endif
  (void)begin;
  (void)end;
}

// A large file read whole into large pages, and the file kept open for the
// check. On a virtual machine that shadows the page tables, each 4 KiB page
// of a mapped file costs some 2 us when first read even after MAP_POPULATE:
// 20 ms for a 35 MB song, where reading it into 2 MiB pages takes 7 ms and
// makes scanning it twice as fast (hot: re-measure with bench/run.sh).
class CopiedFile {
 public:
  CopiedFile(int fd, const struct stat& info, std::string path)
      : fd_(fd),
        info_(info),
        path_(std::move(path)),
        bytes_(LargePageBlocks().Take(static_cast<std::size_t>(info.st_size))) {}
  ~CopiedFile() { ::close(fd_); }
  CopiedFile(const CopiedFile&) = delete;
  CopiedFile& operator=(const CopiedFile&) = delete;

  // Reads the file; returns the bytes read, fewer than its size when it
  // shrank meanwhile (then the check fails).
  std::string_view Read() {
    const auto size = static_cast<std::size_t>(info_.st_size);
    while (read_ < size) {
      const ssize_t got =
          ::pread(fd_, bytes_.data() + read_, size - read_, static_cast<off_t>(read_));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) ReadFailure(ErrorText(path_, errno));
      if (got == 0) break;
      read_ += static_cast<std::size_t>(got);
    }
    return {bytes_.data(), read_};
  }

  void CheckUnchanged() const {
    CheckFileUnchanged(fd_, info_, read_ == static_cast<std::size_t>(info_.st_size), path_);
  }

 private:
  int fd_;
  struct stat info_;
  std::string path_;
  MemoryBlock bytes_;
  std::size_t read_ = 0;
};

// A large input, an event list or a MIDI file, read a piece at a time into
// a buffer the reader reuses. Holding it whole took fresh memory in
// proportion to it, and on the benchmark's virtual machine fresh memory is
// the dearest thing a run touches: 2 to 60 ms for the 36 MB a 35 MB song
// took, depending on whether the host had the pages at hand; the pieces
// take none.
class FileStream : public InputStream {
 public:
  FileStream(int fd, const struct stat& info, std::string path)
      : fd_(fd), info_(info), path_(std::move(path)) {}
  ~FileStream() override { ::close(fd_); }
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) ReadFailure(ErrorText(path_, errno));
      // The end before the file's size: it shrank while it was read.
      if (got == 0 && size != 0 && offset < Size()) cutShort_ = true;
      return static_cast<std::size_t>(got);
    }
  }
  std::uint64_t Size() const override { return static_cast<std::uint64_t>(info_.st_size); }
  void CheckUnchanged() const override { CheckFileUnchanged(fd_, info_, !cutShort_, path_); }

 private:
  int fd_;
  struct stat info_;
  std::string path_;
  bool cutShort_ = false;
};

// `fd`, a regular file of at least kLargePagesInput bytes, read into large
// pages; takes `fd`.
InputBuffer CopyFile(int fd, const struct stat& info, const std::string& path) {
  auto file = std::make_shared<CopiedFile>(fd, info, path);
  const std::string_view bytes = file->Read();
  const CopiedFile* check = file.get();
  return InputBuffer(bytes, std::move(file), [check] { check->CheckUnchanged(); });
}

}  // namespace

namespace {

// The file open as `fd` held whole: mapped where `map` allows (or, a large
// one, read into large pages), else read. Takes `fd`.
InputBuffer HoldOpenInput(int fd, const std::string& path, bool map) {
  std::string content;
  struct stat info;
  if (::fstat(fd, &info) == 0) {
    // The file actually read, whatever name or link led to it.
    NoteInputFile(IdentityOf(info));
    if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > kLargestInput) {
      ::close(fd);
      InputTooLarge(path);
    }
    if (S_ISREG(info.st_mode) && map &&
        static_cast<std::uint64_t>(info.st_size) >= kLargePagesInput && LargePagesOffered()) {
      return CopyFile(fd, info, path);
    }
    if (S_ISREG(info.st_mode) && map) {
      std::optional<InputBuffer> mapped = MapFile(fd, info, path);
      if (mapped) return std::move(*mapped);
    }
    if (S_ISREG(info.st_mode)) {
      // One byte more: the read that finds the end must not grow the buffer.
      content.reserve(static_cast<std::size_t>(info.st_size) + 1);
      PrepareLargeBuffer(content);
    }
  }
  try {
    ReadToEnd(content, kLargestInput, path, [fd, &path](char* buffer, std::size_t size) {
      for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) ReadFailure(ErrorText(path, errno));
      }
    });
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return InputBuffer(std::move(content));
}

int OpenForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ReadFailure(ErrorText(path, errno));
  return fd;
}

}  // namespace

InputBuffer HoldInput(const std::string& path, bool map) {
  return HoldOpenInput(OpenForReading(path), path, map);
}

// A regular file from the size at which holding it whole costs more than
// its pages (see LargePageBlocks) is streamed; smaller ones are mapped, as
// fast as a stream. One open for both: a named pipe gives its bytes to the
// first open only.
OpenedInput OpenInput(const std::string& path, bool map) {
  const int fd = OpenForReading(path);
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uint64_t>(info.st_size) >= kLargePagesInput &&
      static_cast<std::uint64_t>(info.st_size) <= kLargestInput) {
    NoteInputFile(IdentityOf(info));
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    OpenedInput opened;
    opened.stream = std::make_unique<FileStream>(fd, info, path);
    return opened;
  }
  OpenedInput opened;
  opened.whole = HoldOpenInput(fd, path, map);
  return opened;
}

std::string ReadStart(const std::string& path, std::size_t most) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string start(most, '\0');
  std::size_t got = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    while (got < most) {
      const ssize_t read = ::pread(fd, start.data() + got, most - got, static_cast<off_t>(got));
      if (read < 0 && errno == EINTR) continue;
      if (read <= 0) break;
      got += static_cast<std::size_t>(read);
    }
  }
  ::close(fd);
  start.resize(got);
  return start;
}

}  // namespace lyraskein::posix
