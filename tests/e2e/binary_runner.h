// Running the real lyraskein binary on real files, for end-to-end tests.
#pragma once

#ifdef _WIN32
#include "process_windows.h"
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
  int status = -1;  // exit status, or -1 when the process ended by a signal
  std::string out;  // standard output
  std::string err;  // standard error
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A path as the tests pass arguments: UTF-8 bytes, which the POSIX binary
// takes as they are and the Windows runner hands over in UTF-16.
inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

inline std::string Fixture(const std::string& relative) {
  return std::string(LYRASKEIN_FIXTURES) + "/" + relative;
}

// A script already in place, which a run must keep, or replace whole.
inline const std::string kOldScript = "@WMODE(23);\r\n@LOCATE(1;1);\r\nold script, keep me\r\n";

// The write-error message (WRDファイルの書き込みでエラーが発生しました。) as a
// console that is not UTF-8 shows it, with its CR LF.
inline const std::string kWriteError =
    "WRD\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xC5\x83G\x83\x89\x81[\x82\xAA\x94\xAD"
    "\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\r\n";

#ifndef _WIN32
// Runs `binary` with `args` (program name excluded) and the three files as
// its standard streams, in the locale `locale` (LC_ALL); returns its exit
// status, or -1 when it ended by a signal.
inline int RunProcess(const std::string& binary, const std::vector<std::string>& args,
                      const std::filesystem::path& in, const std::filesystem::path& out,
                      const std::filesystem::path& err, const std::string& locale) {
  pid_t child = ::fork();
  if (child == 0) {
    int inFd = ::open(in.c_str(), O_RDONLY);
    int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(inFd, 0);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    ::setenv("LC_ALL", locale.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  int wait = 0;
  ::waitpid(child, &wait, 0);
  return WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
}

inline unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }
#endif

// The null device: what /dev/null is on POSIX.
#ifdef _WIN32
inline const std::string kNullDevice = "NUL";
#else
inline const std::string kNullDevice = "/dev/null";
#endif

// Runs the binary with `args` (program name excluded); `input` is fed to its
// standard input. Output is captured through files, so no pipe can fill up.
// The run's locale is `locale` (LC_ALL on POSIX systems), whatever the
// test's own: the console's character set decides the bytes of the
// program's messages.
inline RunResult RunBinary(const std::vector<std::string>& args, const std::string& input = "",
                           const std::string& binary = LYRASKEIN_BINARY,
                           [[maybe_unused]] const std::string& locale = "C") {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("lyraskein-run-" + std::to_string(ProcessId()) + "-" +
                                              std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  WriteFile(dir / "stdin", input);
  RunResult result;
#ifdef _WIN32
  result.status = RunProcess(binary, args, dir / "stdin", dir / "stdout", dir / "stderr");
#else
  result.status = RunProcess(binary, args, dir / "stdin", dir / "stdout", dir / "stderr", locale);
#endif
  result.out = ReadFile(dir / "stdout");
  result.err = ReadFile(dir / "stderr");
  fs::remove_all(dir);
  return result;
}

// A fresh directory for one test's files, removed afterwards.
class TempDir {
 public:
  TempDir() {
    path_ =
        std::filesystem::temp_directory_path() / ("lyraskein-test-" + std::to_string(ProcessId()) +
                                                  "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace e2e
