// The POSIX system layer's output: a script written to a temporary file
// beside its target, flushed to the disk while it is written, and renamed
// over the target once complete; a link followed to the file it leads to;
// standard output, a device or a FIFO written as it goes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "system/platform.h"
#include "system/platform_rules.h"
#include "system/posix/posix_platform.h"

namespace lyraskein::posix {

// Writes all of `bytes`, or returns the error that stopped it (0 when all
// was written).
int WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

namespace {

void WriteAll(int fd, std::string_view bytes, const std::string& name) {
  if (int error = WriteFully(fd, bytes)) {
    WriteFailure(ErrorText(name, error));
  }
}

// Standard output, a device or a FIFO: written as it goes, since there is no
// file to keep and nothing to rename.
class DirectOutput : public OutputFile {
 public:
  DirectOutput(int fd, bool owned, std::string name)
      : fd_(fd), owned_(owned), name_(std::move(name)) {}
  ~DirectOutput() override {
    if (owned_) ::close(fd_);
  }
  void Write(std::string_view bytes) override { WriteAll(fd_, bytes, name_); }
  void Finish() override {}  // written as it went
  void Commit() override {
    if (!owned_) return;
    owned_ = false;
    if (::close(fd_) != 0) WriteFailure(ErrorText(name_, errno));
  }

 private:
  int fd_;
  bool owned_;
  std::string name_;
};

// Flushes a file being written to the disk on a thread of its own, so that
// the disk's work on a large script goes on while the rest is written. On
// the benchmark's virtual machine a flush costs some 0.8 ms per megabyte
// written since the one before, whenever it is asked for: a 9 MB script's
// fsync took 7.5 ms at the end of the run, and 1 to 2 ms after flushes made
// during the writing. Only an early start: the caller's own fsync still
// decides, and sees any error a flush here met (a flush reports an error
// once, to whichever call comes first).
class BackgroundFlush {
 public:
  explicit BackgroundFlush(int fd) : fd_(fd) {}
  ~BackgroundFlush() { Stop(); }
  BackgroundFlush(const BackgroundFlush&) = delete;
  BackgroundFlush& operator=(const BackgroundFlush&) = delete;

  // Asks for a flush of what is written so far; a request made while one
  // is under way is merged into the next.
  void Request() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      requested_ = true;
    }
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        return;  // no thread to spare: the caller's fsync does it all
      }
    }
    wake_.notify_one();
  }

  // Waits for the flush under way; returns the first error a flush met.
  int Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      requested_ = false;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    return error_;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return requested_ || stopping_; });
      if (stopping_) return;
      requested_ = false;
      lock.unlock();
      const int error = ::fdatasync(fd_) != 0 ? errno : 0;
      lock.lock();
      if (error_ == 0) error_ = error;
    }
  }

  const int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool requested_ = false;
  bool stopping_ = false;
  int error_ = 0;
  std::thread thread_;
};

// A regular file: the script goes to a temporary file beside the target and
// replaces it only once complete, so a failed run never leaves a half script
// where the old one was, and never leaves the temporary file behind.
class ReplacingOutput : public OutputFile {
 public:
  ReplacingOutput(int fd, std::string tempPath, std::string targetPath)
      : fd_(fd), tempPath_(std::move(tempPath)), targetPath_(std::move(targetPath)), flush_(fd) {}
  ~ReplacingOutput() override {
    flush_.Stop();
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(tempPath_.c_str());
  }
  void Write(std::string_view bytes) override {
    WriteAll(fd_, bytes, targetPath_);
    written_ += bytes.size();
    // Each megabyte is handed to the disk as it is written, and flushed
    // every other one, so that the fsync below waits only for the last.
    constexpr off_t kStartEvery = off_t{1} << 20;
    if (written_ - started_ >= kStartEvery) {
#ifdef SYNC_FILE_RANGE_WRITE
      // Only a start: a failure here shows in the fsync.
      ::sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
#endif
      started_ = written_;
      if (++startedMegabytes_ % 2 == 0) flush_.Request();
    }
  }
  void Finish() override {
#ifdef SYNC_FILE_RANGE_WRITE
    // Only a start (0: to the end of the file); the fsync in Commit decides.
    ::sync_file_range(fd_, started_, 0, SYNC_FILE_RANGE_WRITE);
#endif
  }
  // Flushes this file's file system, with every other script finished on
  // it; false when the system can't say it succeeded.
  bool FlushFileSystem() { return ::syncfs(fd_) == 0; }
  // FlushFileSystem covered this one.
  void MarkFlushed() { flushed_ = true; }
  dev_t Device() const {
    struct stat info;
    return ::fstat(fd_, &info) == 0 ? info.st_dev : 0;
  }

  void Commit() override {
    // On disk before the rename: a crash then leaves the old script or the
    // new one, never an empty file under the target's name.
    int error = flush_.Stop();
    if (!flushed_ && ::fsync(fd_) != 0 && error == 0) error = errno;
    if (::close(fd_) != 0 && error == 0) error = errno;
    fd_ = -1;
    if (error == 0 && ::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) error = errno;
    if (error != 0) WriteFailure(ErrorText(targetPath_, error));
    committed_ = true;
  }

 private:
  int fd_;
  std::string tempPath_;
  std::string targetPath_;
  BackgroundFlush flush_;
  bool committed_ = false;
  bool flushed_ = false;
  off_t written_ = 0;
  off_t started_ = 0;  // bytes whose writing to disk has been started
  int startedMegabytes_ = 0;
};

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A link keeps being a link: the file it leads to receives the script. A
// dangling link is followed too, so its target gets created.
std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return current;
    std::string next(target.data(), static_cast<std::size_t>(length));
    current = next.starts_with('/') ? next : DirectoryOf(current) + "/" + next;
  }
  return current;
}

// Asked once: umask can only be read by setting it, and two threads asking
// at once could leave it 0.
mode_t NewFileMode() {
  static const mode_t mask = [] {
    const mode_t old = ::umask(0);
    ::umask(old);
    return old;
  }();
  return 0666 & ~mask;
}

// What the replaced file had, so the new one is the same file to its users.
struct Keep {
  mode_t mode;
  bool owner = false;  // also give the new file the old file's owner and group
  uid_t uid = 0;
  gid_t gid = 0;
};

// nullptr, with the system's reason for `error` in `whyNot`.
std::unique_ptr<OutputFile> NoOutput(std::string& whyNot, int error) {
  whyNot = std::strerror(error);
  return nullptr;
}

std::unique_ptr<OutputFile> CreateReplacing(const std::string& target, const Keep& keep,
                                            std::string& whyNot) {
  std::string temp = TemporaryPath(target, "XXXXXX");
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return NoOutput(whyNot, errno);
  // Only root may give a file away; anyone else gets a file of their own.
  if (keep.owner) (void)!::fchown(fd, keep.uid, keep.gid);
  if (::fchmod(fd, keep.mode) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(name.data());
    return NoOutput(whyNot, error);
  }
  return std::make_unique<ReplacingOutput>(fd, std::string(name.data()), target);
}

std::unique_ptr<OutputFile> CreateDirect(const std::string& path, std::string& whyNot) {
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return NoOutput(whyNot, errno);
  return std::make_unique<DirectOutput>(fd, true, path);
}

// The same file under any name: a hard link, a symbolic link or the path
// itself. Replacing it would destroy the song being converted.
bool IsInput(const struct stat& output, const std::string& inputPath) {
  std::optional<FileIdentity> input = InputFileReadLast();
  struct stat info;
  if (!input && ::stat(inputPath.c_str(), &info) == 0) input = IdentityOf(info);
  return input == IdentityOf(output);
}

}  // namespace

std::unique_ptr<OutputFile> CreateOutput(const std::string& path, const std::string& inputPath,
                                         std::string& whyNot) {
  if (path.empty()) return std::make_unique<DirectOutput>(STDOUT_FILENO, false, "standard output");
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    // Only a name that is simply not there yet can be created; a missing
    // folder shows when the temporary file can't be made in it.
    if (errno != ENOENT) return NoOutput(whyNot, errno);
    return CreateReplacing(ResolveLinks(path), Keep{NewFileMode()}, whyNot);
  }
  if (S_ISDIR(info.st_mode)) return NoOutput(whyNot, EISDIR);
  if (!S_ISREG(info.st_mode)) return CreateDirect(path, whyNot);
  if (IsInput(info, inputPath)) {
    whyNot = "it is the input file itself";
    return nullptr;
  }
  // Replacing needs the right to write the old file, as writing over it would.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return NoOutput(whyNot, errno);
  Keep keep{static_cast<mode_t>(info.st_mode & 07777),
            info.st_uid != ::geteuid() || info.st_gid != ::getegid(), info.st_uid, info.st_gid};
  return CreateReplacing(ResolveLinks(path), keep, whyNot);
}

// One syncfs for each file system the scripts are on: a fsync waits for
// the disk's cache to be flushed, some 4 ms on the benchmark's virtual
// machine, and a script of a song takes about 1 ms to make. syncfs
// reports the errors any write back on the file system met since the
// files were opened (Linux 5.8 and later).
void FlushTogether(const std::vector<OutputFile*>& outputs) {
  std::vector<std::pair<dev_t, std::vector<ReplacingOutput*>>> byDevice;
  for (OutputFile* output : outputs) {
    auto* file = dynamic_cast<ReplacingOutput*>(output);
    if (file == nullptr) continue;
    const dev_t device = file->Device();
    auto group = std::find_if(byDevice.begin(), byDevice.end(),
                              [&](const auto& each) { return each.first == device; });
    if (group == byDevice.end()) group = byDevice.insert(byDevice.end(), {device, {}});
    group->second.push_back(file);
  }
  for (auto& [device, files] : byDevice) {
    if (device == 0 || !files.front()->FlushFileSystem()) continue;
    for (ReplacingOutput* file : files) file->MarkFlushed();
  }
}

}  // namespace lyraskein::posix
