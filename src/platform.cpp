#include "platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "shared.h"

namespace lyraskein {

namespace {

std::string ErrorText(const std::string& path) { return path + ": " + std::strerror(errno); }

void WriteAll(int fd, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) UnexpectedFailure("cannot write output", ErrorText(name));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Standard output, a device or a FIFO: written as it goes.
class DirectOutput : public OutputFile {
 public:
  DirectOutput(int fd, bool owned, std::string name) : fd_(fd), owned_(owned), name_(std::move(name)) {}
  ~DirectOutput() override {
    if (owned_) ::close(fd_);
  }
  void Write(std::string_view bytes) override { WriteAll(fd_, bytes, name_); }
  void Commit() override {
    if (owned_ && ::close(fd_) != 0) {
      owned_ = false;
      UnexpectedFailure("cannot write output", ErrorText(name_));
    }
    owned_ = false;
  }

 private:
  int fd_;
  bool owned_;
  std::string name_;
};

// A regular file: the script goes to a temporary file beside the target and
// replaces it only once complete, so a failed run never leaves a half script
// where the old one was.
class ReplacingOutput : public OutputFile {
 public:
  ReplacingOutput(int fd, std::string tempPath, std::string targetPath)
      : fd_(fd), tempPath_(std::move(tempPath)), targetPath_(std::move(targetPath)) {}
  ~ReplacingOutput() override {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(tempPath_.c_str());
  }
  void Write(std::string_view bytes) override { WriteAll(fd_, bytes, targetPath_); }
  void Commit() override {
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
      fd_ = -1;
      UnexpectedFailure("cannot write output", ErrorText(targetPath_));
    }
    fd_ = -1;
    if (::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
      UnexpectedFailure("cannot write output", ErrorText(targetPath_));
    }
    committed_ = true;
  }

 private:
  int fd_;
  std::string tempPath_;
  std::string targetPath_;
  bool committed_ = false;
};

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A link keeps being a link: the file it leads to receives the script.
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

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::unique_ptr<OutputFile> CreateReplacing(const std::string& target, mode_t mode) {
  std::size_t slash = target.rfind('/');
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                     "." + base + ".lyraskein-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return nullptr;
  if (::fchmod(fd, mode) != 0) {
    ::close(fd);
    ::unlink(name.data());
    return nullptr;
  }
  return std::make_unique<ReplacingOutput>(fd, std::string(name.data()), target);
}

class SystemPlatform : public Platform {
 public:
  bool IsExistingFile(const std::string& path) override {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
  }

  std::string ReadInput(const std::string& path) override {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) UnexpectedFailure("cannot read input", ErrorText(path));
    std::string content;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      content.reserve(static_cast<std::size_t>(info.st_size));
    }
    char block[1 << 16];
    for (;;) {
      ssize_t got = ::read(fd, block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        ::close(fd);
        UnexpectedFailure("cannot read input", ErrorText(path));
      }
      if (got == 0) break;
      content.append(block, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (::stat(path.c_str(), &inputInfo_) == 0) haveInputInfo_ = true;
    return content;
  }

  std::unique_ptr<OutputFile> CreateOutput(const std::string& path,
                                           const std::string& inputPath) override {
    if (path.empty()) return std::make_unique<DirectOutput>(STDOUT_FILENO, false, "standard output");
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) return nullptr;
      return CreateReplacing(ResolveLinks(path), NewFileMode());
    }
    if (S_ISDIR(info.st_mode)) return nullptr;
    if (IsInput(info, inputPath)) return nullptr;
    if (!S_ISREG(info.st_mode)) {
      int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
      if (fd < 0) return nullptr;
      return std::make_unique<DirectOutput>(fd, true, path);
    }
    // Replacing needs write permission on the old file, as writing over it would.
    if (::access(path.c_str(), W_OK) != 0) return nullptr;
    return CreateReplacing(ResolveLinks(path), info.st_mode & 07777);
  }

  void WriteStdout(std::string_view bytes) override { WriteQuietly(STDOUT_FILENO, bytes); }
  void WriteStderr(std::string_view bytes) override { WriteQuietly(STDERR_FILENO, bytes); }

 private:
  bool IsInput(const struct stat& output, const std::string& inputPath) {
    struct stat input = inputInfo_;
    if (!haveInputInfo_ && ::stat(inputPath.c_str(), &input) != 0) return false;
    return input.st_dev == output.st_dev && input.st_ino == output.st_ino;
  }

  // Console messages are the last thing a run does; a console that is gone
  // can't be told about it.
  static void WriteQuietly(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t written = ::write(fd, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  struct stat inputInfo_ {};
  bool haveInputInfo_ = false;
};

}  // namespace

std::unique_ptr<Platform> MakeSystemPlatform() { return std::make_unique<SystemPlatform>(); }

}  // namespace lyraskein
