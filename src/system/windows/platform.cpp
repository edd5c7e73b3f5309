// The system layer on Windows, with the promises of the POSIX one: the input
// read whole in binary, the old script kept until the new one is complete,
// the input never overwritten, and the console messages as Shift_JIS bytes.
//
// Names arrive from wmain as WTF-8 (wide_text.h) and go back to the system
// in UTF-16, so any name works whatever the ANSI code page.
//
// This file puts the parts together as the Platform (platform_windows.h),
// with the names and the system's words they share, and what concerns the
// process itself: paths looked at, folders listed, processors counted,
// interrupts caught.
#include "system/windows/windows_platform.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/wide_text.h"
#include "system/platform.h"
#include "system/platform_rules.h"

namespace lyraskein::windows {

std::wstring Wide(std::string_view narrow) {
  const std::u16string units = Utf16FromNarrow(narrow);
  return std::wstring(units.begin(), units.end());
}

std::string Narrow(std::wstring_view wide) {
  return NarrowFromUtf16(std::u16string(wide.begin(), wide.end()));
}

// `wide` in CP932, as the rest of a report is (the input's own texts are
// Shift_JIS); a character CP932 lacks shows as '?'.
std::string ShiftJisOf(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(std::min<std::size_t>(wide.size(), 1 << 20));
  const int length =
      ::WideCharToMultiByte(kShiftJisCodePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return Narrow(wide);
  std::string out(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(kShiftJisCodePage, 0, wide.data(), size, out.data(), length, nullptr,
                        nullptr);
  return out;
}

// The system's own words for `error`, without the line end it comes with.
std::wstring SystemReason(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason = length > 0 && text ? std::wstring(text, length) : std::wstring();
  if (text) ::LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' ||
                             reason.back() == L' ' || reason.back() == L'.')) {
    reason.pop_back();
  }
  return reason + L" (error " + std::to_wstring(error) + L")";
}

std::string ErrorText(const std::string& name, DWORD error) {
  return ShiftJisOf(Wide(name)) + ": " + ShiftJisOf(SystemReason(error));
}

// A name the file API takes at any length: past MAX_PATH only the
// extended-length form (\\?\C:\..., \\?\UNC\server\...) reaches the file.
// Shorter names stay as given, so that NUL, CON and relative names keep
// their usual meaning.
std::wstring SystemPath(const std::string& name) {
  std::wstring path = Wide(name);
  constexpr std::size_t kRoomForTemporaryName = 248 - 24;
  if (path.size() < kRoomForTemporaryName || path.starts_with(LR"(\\?\)")) return path;
  const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  if (full.starts_with(LR"(\\?\)") || full.starts_with(LR"(\\.\)")) return full;
  if (full.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + full.substr(2);
  return LR"(\\?\)" + full;
}

// Opens `path` to look at it, not to read or write it: folders and devices
// open too.
HANDLE OpenToQuery(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

namespace {

// The console's interrupt that came (Ctrl-C, Ctrl-Break, the window
// closed), or none yet.
std::atomic<bool> gInterrupted{false};

BOOL WINAPI OnConsoleControl(DWORD) {
  gInterrupted.store(true);
  return TRUE;
}

// What a process ended by Ctrl-C ends with.
constexpr DWORD kControlCExit = 0xC000013A;

class SystemPlatform : public Platform {
 public:
  std::unique_ptr<TextConverter> OpenConverter(Encoding from, Encoding to) override {
    return windows::OpenConverter(from, to);
  }

  bool IsExistingFile(const std::string& path) override {
    const std::wstring name = SystemPath(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    // Devices (NUL, CON) have no attributes on some systems, but open.
    HANDLE handle = OpenToQuery(name);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool device = ::GetFileType(handle) != FILE_TYPE_DISK;
    ::CloseHandle(handle);
    return device;
  }

  // No path here names an open stream, as /dev/stdin does on POSIX
  // systems: any existing path that is no folder will do, devices included.
  bool IsRegularFile(const std::string& path) override { return IsExistingFile(path); }

  // Read whole, never mapped nor streamed: the same for one input and many.
  InputBuffer MapInput(const std::string& path) override {
    return InputBuffer(windows::ReadWhole(path));
  }
  void ReadManyInputs() override {}
  OpenedInput OpenInput(const std::string& path) override {
    OpenedInput opened;
    opened.whole = MapInput(path);
    return opened;
  }

  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, const std::string& inputPath,
                                           std::string& whyNot) override {
    return windows::CreateOutput(path, inputPath, whyNot);
  }

  // The console layer shows Shift_JIS right in any code page (see
  // WriteConsoleText), so the run always hands it Shift_JIS.
  bool ConsoleWantsUtf8() override { return false; }

  void WriteStdout(std::string_view bytes) override { WriteConsoleText(STD_OUTPUT_HANDLE, bytes); }
  void WriteStderr(std::string_view bytes) override { WriteConsoleText(STD_ERROR_HANDLE, bytes); }

  // No wait to share: each Commit flushes its own.
  void FlushTogether(const std::vector<OutputFile*>&) override {}

  PathInfo Inspect(const std::string& path) override {
    HANDLE handle = OpenToQuery(SystemPath(path));
    if (handle == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
    ::CloseHandle(handle);
    if (!known) return PathInfo{disk ? PathInfo::Kind::kFile : PathInfo::Kind::kOther};
    const PathInfo::Kind kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                    ? PathInfo::Kind::kFolder
                                : disk ? PathInfo::Kind::kFile
                                       : PathInfo::Kind::kOther;
    return PathInfo{kind, info.dwVolumeSerialNumber,
                    (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  }

  bool ListFolder(const std::string& path, std::vector<std::string>& names,
                  std::string& whyNot) override {
    std::wstring pattern = SystemPath(path);
    if (!pattern.ends_with(L'\\') && !pattern.ends_with(L'/')) pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) return true;  // an empty folder
      whyNot = ShiftJisOf(SystemReason(error));
      return false;
    }
    do {
      const std::wstring_view name = entry.cFileName;
      if (name != L"." && name != L"..") names.push_back(Narrow(name));
    } while (::FindNextFileW(search, &entry));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
      whyNot = ShiftJisOf(SystemReason(error));
      return false;
    }
    return true;
  }

  bool MakeFolder(const std::string& path, std::string& whyNot) override {
    const std::wstring name = SystemPath(path);
    if (::CreateDirectoryW(name.c_str(), nullptr)) return true;
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return true;
    }
    whyNot = ShiftJisOf(SystemReason(error));
    return false;
  }

  std::string ReadStart(const std::string& path, std::size_t most) override {
    return windows::ReadStart(path, most);
  }

  unsigned ProcessorCount() override {
    const DWORD count = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return count > 0 ? static_cast<unsigned>(count) : 1;
  }

  void CatchInterrupts() override { ::SetConsoleCtrlHandler(OnConsoleControl, TRUE); }
  bool Interrupted() override { return gInterrupted.load(); }
  int EndInterrupted() override { return static_cast<int>(kControlCExit); }

  bool StderrIsTerminal() override { return windows::StderrIsTerminal(); }
  int TerminalColumns() override { return windows::TerminalColumns(); }
};

}  // namespace

}  // namespace lyraskein::windows

namespace lyraskein {

std::unique_ptr<Platform> MakeSystemPlatform() {
  // A failing disk or a missing floppy must be reported, not shown in a box
  // that waits for a click nobody at a pipe can give.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  return std::make_unique<windows::SystemPlatform>();
}

}  // namespace lyraskein
