// The system layer on POSIX systems: the Platform, put together from the
// input, the output and the console (platform_posix.h), with what concerns
// the process itself: paths looked at, folders listed, processors counted,
// interrupts caught.
#include "system/platform.h"

#include <dirent.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/posix/posix_platform.h"

namespace lyraskein {

namespace {

// The interrupt that came, 0 before one did.
std::atomic<int> gInterrupt{0};

void OnInterrupt(int signal) { gInterrupt.store(signal); }

class SystemPlatform : public Platform {
 public:
  std::unique_ptr<TextConverter> OpenConverter(Encoding from, Encoding to) override {
    return posix::OpenConverter(from, to);
  }

  bool IsExistingFile(const std::string& path) override {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
  }

  bool IsRegularFile(const std::string& path) override {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // /dev/stdin, /dev/fd/0 and /proc/self/fd/0 lead to what standard input
    // is, a regular file too where it was redirected from one; what they
    // name is a stream, and their folder no place for a file of ours.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (real == nullptr) return false;
    const std::string_view resolved = real;
    const bool streams = resolved == "/dev" || resolved.starts_with("/dev/") ||
                         resolved == "/proc" || resolved.starts_with("/proc/");
    std::free(real);
    return !streams;
  }

  OpenedInput OpenInput(const std::string& path) override {
    return posix::OpenInput(path, mapInputs_);
  }

  // Read, not mapped: a mapping's end costs a process with several threads
  // a flush of every other processor's address cache, and mapping and
  // unmapping hold a lock the threads share. Mapping a collection's songs
  // kept two jobs as slow as one; reading them, they take 0.6 of the time.
  void ReadManyInputs() override { mapInputs_ = false; }

  InputBuffer MapInput(const std::string& path) override {
    return posix::HoldInput(path, mapInputs_);
  }

  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, const std::string& inputPath,
                                           std::string& whyNot) override {
    return posix::CreateOutput(path, inputPath, whyNot);
  }

  bool ConsoleWantsUtf8() override { return posix::ConsoleWantsUtf8(); }
  void WriteStdout(std::string_view bytes) override { posix::WriteStdout(bytes); }
  void WriteStderr(std::string_view bytes) override { posix::WriteStderr(bytes); }

  void FlushTogether(const std::vector<OutputFile*>& outputs) override {
    posix::FlushTogether(outputs);
  }

  PathInfo Inspect(const std::string& path) override {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return {};
    const PathInfo::Kind kind = S_ISDIR(info.st_mode)   ? PathInfo::Kind::kFolder
                                : S_ISREG(info.st_mode) ? PathInfo::Kind::kFile
                                                        : PathInfo::Kind::kOther;
    return PathInfo{kind, static_cast<std::uint64_t>(info.st_dev),
                    static_cast<std::uint64_t>(info.st_ino)};
  }

  bool ListFolder(const std::string& path, std::vector<std::string>& names,
                  std::string& whyNot) override {
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) {
      whyNot = std::strerror(errno);
      return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(folder);
    if (error != 0) whyNot = std::strerror(error);
    return error == 0;
  }

  bool MakeFolder(const std::string& path, std::string& whyNot) override {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    const int error = errno;
    struct stat info;
    if (error == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    whyNot = std::strerror(error);
    return false;
  }

  std::string ReadStart(const std::string& path, std::size_t most) override {
    return posix::ReadStart(path, most);
  }

  unsigned ProcessorCount() override {
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
      return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
  }

  void CatchInterrupts() override {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
  }
  bool Interrupted() override { return gInterrupt.load() != 0; }
  int EndInterrupted() override {
    // The shell that started the run learns it was interrupted, and a loop
    // around it stops too.
    const int signal = gInterrupt.load();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return 128 + signal;
  }

  bool StderrIsTerminal() override { return posix::StderrIsTerminal(); }
  int TerminalColumns() override { return posix::TerminalColumns(); }

 private:
  bool mapInputs_ = true;
};

}  // namespace

std::unique_ptr<Platform> MakeSystemPlatform() {
  posix::HoldClosedConsole();
  // A closed pipe on the output, and a write past a file-size limit, should
  // fail and be reported, with the temporary file removed, rather than end
  // the process by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return std::make_unique<SystemPlatform>();
}

}  // namespace lyraskein
