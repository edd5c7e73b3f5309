// The Windows system layer's output: a script written to a temporary file
// beside its target and moved over the target once complete and on the
// disk; a link followed to the file it leads to; standard output, NUL, a
// console or a pipe written as it goes.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "system/platform.h"
#include "system/platform_rules.h"
#include "system/windows/windows_platform.h"

namespace lyraskein::windows {

// Writes all of `bytes`, or returns the error that stopped it (0 when all
// was written).
DWORD WriteFully(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return ::GetLastError();
    if (written == 0) return ERROR_DISK_FULL;
    bytes.remove_prefix(written);
  }
  return 0;
}

namespace {

void WriteAll(HANDLE handle, std::string_view bytes, const std::string& name) {
  if (DWORD error = WriteFully(handle, bytes)) {
    WriteFailure(ErrorText(name, error));
  }
}

// Standard output, NUL, a console or a pipe: written as it goes, since there
// is no file to keep and nothing to move.
class DirectOutput : public OutputFile {
 public:
  DirectOutput(HANDLE handle, bool owned, std::string name)
      : handle_(handle), owned_(owned), name_(std::move(name)) {}
  ~DirectOutput() override {
    if (owned_) ::CloseHandle(handle_);
  }
  void Write(std::string_view bytes) override { WriteAll(handle_, bytes, name_); }
  void Finish() override {}  // written as it went
  void Commit() override {
    if (!owned_) return;
    owned_ = false;
    if (!::CloseHandle(handle_)) WriteFailure(ErrorText(name_, ::GetLastError()));
  }

 private:
  HANDLE handle_;
  bool owned_;
  std::string name_;
};

// A disk file: the script goes to a temporary file beside the target and is
// moved over it only once complete and on the disk, so a failed run leaves
// the old script, and never the temporary file.
class ReplacingOutput : public OutputFile {
 public:
  ReplacingOutput(HANDLE handle, std::wstring tempPath, std::wstring targetPath, std::string name)
      : handle_(handle),
        tempPath_(std::move(tempPath)),
        targetPath_(std::move(targetPath)),
        name_(std::move(name)) {}
  ~ReplacingOutput() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    if (!committed_) ::DeleteFileW(tempPath_.c_str());
  }
  void Write(std::string_view bytes) override { WriteAll(handle_, bytes, name_); }
  // Nothing started early: Commit flushes, which waits for the disk.
  void Finish() override {}
  void Commit() override {
    // On the disk before the move: a crash then leaves the old script or the
    // new one, never an empty file under the target's name.
    DWORD error = ::FlushFileBuffers(handle_) ? 0 : ::GetLastError();
    if (!::CloseHandle(handle_) && error == 0) error = ::GetLastError();
    handle_ = INVALID_HANDLE_VALUE;
    // MoveFileExW, unlike rename(), replaces an existing file.
    if (error == 0 && !::MoveFileExW(tempPath_.c_str(), targetPath_.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error = ::GetLastError();
    }
    if (error != 0) WriteFailure(ErrorText(name_, error));
    committed_ = true;
  }

 private:
  HANDLE handle_;
  std::wstring tempPath_;
  std::wstring targetPath_;
  std::string name_;
  bool committed_ = false;
};

// Six letters or digits that differ between runs and between calls, for
// the temporary file's name; CREATE_NEW settles any clash.
std::wstring UniqueSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  std::uint64_t state = static_cast<std::uint64_t>(now.QuadPart) ^
                        (std::uint64_t{::GetCurrentProcessId()} << 32) ^
                        (++counter * 0x9E3779B97F4A7C15u);
  constexpr std::wstring_view kLetters = L"abcdefghijklmnopqrstuvwxyz0123456789";
  std::wstring suffix;
  for (int i = 0; i < 6; ++i) {
    state ^= state >> 33;
    state *= 0xFF51AFD7ED558CCDu;
    state ^= state >> 33;
    suffix += kLetters[state % kLetters.size()];
  }
  return suffix;
}

// No output, and why not.
std::unique_ptr<OutputFile> Refuse(std::string& whyNot, std::string reason) {
  whyNot = std::move(reason);
  return nullptr;
}

std::unique_ptr<OutputFile> RefuseFor(std::string& whyNot, DWORD error) {
  return Refuse(whyNot, ShiftJisOf(SystemReason(error)));
}

std::unique_ptr<OutputFile> CreateReplacing(const std::wstring& target, const std::string& name,
                                            std::string& whyNot) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring temp = TemporaryPath(target, UniqueSuffix());
    HANDLE handle = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      return std::make_unique<ReplacingOutput>(handle, std::move(temp), target, name);
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
      return RefuseFor(whyNot, error);
  }
  return Refuse(whyNot, "no free name for a temporary file beside it");
}

// The file the handle reached, links followed: a link keeps being a link,
// and the file it leads to gets the script.
std::wstring FinalPath(HANDLE handle, const std::wstring& fallback) {
  const DWORD size = ::GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
  if (size == 0) return fallback;
  std::wstring path(size, L'\0');
  const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), size, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= size) return fallback;
  path.resize(length);
  return path;
}

std::unique_ptr<OutputFile> CreateDirect(const std::wstring& target, const std::string& name,
                                         std::string& whyNot) {
  HANDLE handle = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return RefuseFor(whyNot, ::GetLastError());
  return std::make_unique<DirectOutput>(handle, true, name);
}

// The same file under any name: the path itself, another spelling of it,
// a hard link or a symbolic link. Replacing it would destroy the song.
bool IsInput(const FileIdentity& output, const std::string& inputPath) {
  if (const std::optional<FileIdentity> input = InputFileReadLast()) return *input == output;
  HANDLE handle = OpenToQuery(SystemPath(inputPath));
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool same = ::GetFileInformationByHandle(handle, &info) && IdentityOf(info) == output;
  ::CloseHandle(handle);
  return same;
}

}  // namespace

std::unique_ptr<OutputFile> CreateOutput(const std::string& path, const std::string& inputPath,
                                         std::string& whyNot) {
  if (path.empty()) {
    return std::make_unique<DirectOutput>(::GetStdHandle(STD_OUTPUT_HANDLE), false,
                                          "standard output");
  }
  const std::wstring target = SystemPath(path);
  HANDLE handle = OpenToQuery(target);
  if (handle == INVALID_HANDLE_VALUE) {
    // Only a name that is simply not there yet can be created; a missing
    // folder shows when the temporary file can't be made in it.
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      return RefuseFor(whyNot, error);
    }
    return CreateReplacing(target, path, whyNot);
  }
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return CreateDirect(target, path, whyNot);
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
  const std::wstring finalPath = FinalPath(handle, target);
  ::CloseHandle(handle);
  if (!known) return Refuse(whyNot, "its file information can't be read");
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return Refuse(whyNot, "it is a folder");
  if (IsInput(IdentityOf(info), inputPath)) return Refuse(whyNot, "it is the input file itself");
  // A read-only script is not to be replaced, as it could not be written over.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
    return Refuse(whyNot, "it is read-only");
  return CreateReplacing(finalPath, path, whyNot);
}

}  // namespace lyraskein::windows
