// A file mapped whole, and the guard that turns a mapped file shrinking
// under the run into a report instead of a bus error.
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/input.h"
#include "system/posix/posix_platform.h"

namespace lyraskein::posix {

namespace {

// A regular file under kLargePagesInput is mapped, not read: reading
// copies every byte into fresh memory that the system first zeroes, in 4 KiB
// pages, which took 36% of a 35 MB run's time (hot: re-measure with
// bench/run.sh); a larger file is read into large pages (CopiedFile). A
// mapping shows the file's pages as they are, and the run's time
// signatures are views into them up to the last script line, so a file
// another process shrinks under the run would end it by a bus error
// (SIGBUS) at the first page past the new end. The handler below puts zero
// pages over the rest of the mapping instead and notes it; the conversion
// goes on over zeros, and the check that follows every phase reports the
// change and keeps no script (status 217). A file changed in place shows in
// its size or modification time. A run over many songs maps one per song in
// flight, each in a region of its own.
struct MappedRegion {
  std::atomic<bool> taken{false};
  std::atomic<const char*> begin{nullptr};
  std::atomic<std::size_t> size{0};  // whole pages
  std::atomic<bool> faulted{false};
};
// Past this many songs in flight, the others are read rather than mapped.
constexpr std::size_t kMostMapped = 64;
MappedRegion gMapped[kMostMapped];
std::size_t gPageSize = 4096;
struct sigaction gPreviousBusAction {};
std::once_flag gBusActionSet;

void OnBusError(int, siginfo_t* info, void*) {
  const auto* address = static_cast<const char*>(info->si_addr);
  for (MappedRegion& region : gMapped) {
    const char* begin = region.begin.load();
    const std::size_t size = region.size.load();
    if (begin == nullptr || address < begin || address >= begin + size) continue;
    const std::size_t from = static_cast<std::size_t>(address - begin) & ~(gPageSize - 1);
    void* zeros = ::mmap(const_cast<char*>(begin) + from, size - from, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) {
      region.faulted.store(true);
      return;
    }
    break;
  }
  // Not the input's fault: the fault comes again under the action before ours.
  ::sigaction(SIGBUS, &gPreviousBusAction, nullptr);
}

// A free region for a mapping, or nullptr when all are taken.
MappedRegion* TakeMappedRegion() {
  std::call_once(gBusActionSet, [] {
    gPageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &gPreviousBusAction);
  });
  for (MappedRegion& region : gMapped) {
    bool free = false;
    if (region.taken.compare_exchange_strong(free, true)) {
      region.faulted.store(false);
      return &region;
    }
  }
  return nullptr;
}

// The mapping, its file and what the file was when mapped.
class MappedFile {
 public:
  MappedFile(int fd, const struct stat& info, const char* bytes, std::size_t mappedSize,
             std::string path, MappedRegion& region)
      : fd_(fd),
        info_(info),
        bytes_(bytes),
        mappedSize_(mappedSize),
        path_(std::move(path)),
        region_(region) {}
  ~MappedFile() {
    region_.begin.store(nullptr);
    region_.size.store(0);
    ::munmap(const_cast<char*>(bytes_), mappedSize_);
    ::close(fd_);
    region_.taken.store(false);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  void CheckUnchanged() const { CheckFileUnchanged(fd_, info_, !region_.faulted.load(), path_); }

 private:
  int fd_;
  struct stat info_;
  const char* bytes_;
  std::size_t mappedSize_;
  std::string path_;
  MappedRegion& region_;
};

}  // namespace

// `fd` mapped whole, or no buffer when the system can't map it (then it is
// read). Takes `fd` on success.
std::optional<InputBuffer> MapFile(int fd, const struct stat& info, const std::string& path) {
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size == 0) return std::nullopt;  // nothing to map, or a file such as /proc's that only reads
  MappedRegion* region = TakeMappedRegion();
  if (region == nullptr) return std::nullopt;
  const std::size_t mappedSize = (size + gPageSize - 1) & ~(gPageSize - 1);
  void* bytes = ::mmap(nullptr, mappedSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (bytes == MAP_FAILED) {
    region->taken.store(false);
    return std::nullopt;
  }
  ::madvise(bytes, mappedSize, MADV_SEQUENTIAL);
  region->size.store(mappedSize);
  region->begin.store(static_cast<const char*>(bytes));
  auto file = std::make_shared<const MappedFile>(fd, info, static_cast<const char*>(bytes),
                                                 mappedSize, path, *region);
  const MappedFile* check = file.get();
  return InputBuffer(std::string_view(static_cast<const char*>(bytes), size), std::move(file),
                     [check] { check->CheckUnchanged(); });
}

}  // namespace lyraskein::posix
