// The Windows system layer's input: a file, a pipe or a device read whole,
// in binary.
#include <cstdint>
#include <string>

#include "system/platform_rules.h"
#include "system/windows/windows_platform.h"

namespace lyraskein::windows {

std::string ReadWhole(const std::string& path) {
  HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ReadFailure(ErrorText(path, ::GetLastError()));
  std::string content;
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info)) {
    // The file actually read, whatever name or link led to it.
    NoteInputFile(IdentityOf(info));
    const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if (size > kLargestInput) {
      ::CloseHandle(handle);
      InputTooLarge(ShiftJisOf(Wide(path)));
    }
    // One byte more: the read that finds the end must not grow the buffer.
    content.reserve(static_cast<std::size_t>(size) + 1);
  }
  // To the end: of the file, of the pipe (the writer closed it), or of what
  // a device gives.
  try {
    ReadToEnd(content, kLargestInput, ShiftJisOf(Wide(path)),
              [handle, &path](char* buffer, std::size_t size) -> std::size_t {
                DWORD got = 0;
                if (!::ReadFile(handle, buffer, static_cast<DWORD>(size), &got, nullptr)) {
                  const DWORD error = ::GetLastError();
                  if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) {
                    ReadFailure(ErrorText(path, error));
                  }
                }
                return got;
              });
  } catch (...) {
    ::CloseHandle(handle);
    throw;
  }
  ::CloseHandle(handle);
  return content;
}

std::string ReadStart(const std::string& path, std::size_t most) {
  HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::string start(most, '\0');
  DWORD got = 0;
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      !::ReadFile(handle, start.data(), static_cast<DWORD>(most), &got, nullptr)) {
    got = 0;
  }
  ::CloseHandle(handle);
  start.resize(got);
  return start;
}

}  // namespace lyraskein::windows
