// The Windows system layer in its parts: the input
// (platform_windows_input.cpp), the output (platform_windows_output.cpp) and
// the console (platform_windows_console.cpp), which platform_windows.cpp puts
// together as the Platform, with the names and the system's words they all
// use. Seen only by those files.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/encoding.h"
#include "base/text_converter.h"
#include "system/platform.h"
#include "system/platform_rules.h"

namespace lyraskein::windows {

// The code page of every console text: Japanese Windows' own, CP932.
constexpr UINT kShiftJisCodePage = 932;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Names and the system's words (platform_windows.cpp).

// A name between the program's WTF-8 (wide_text.h) and the system's UTF-16.
std::wstring Wide(std::string_view narrow);
std::string Narrow(std::wstring_view wide);
// `wide` in CP932, as the rest of a report is.
std::string ShiftJisOf(std::wstring_view wide);
// The system's own words for `error`, and its number.
std::wstring SystemReason(DWORD error);
// "NAME: " and the system's words for `error`, in CP932.
std::string ErrorText(const std::string& name, DWORD error);
// The name the file API takes for `name`, at any length.
std::wstring SystemPath(const std::string& name);
// Opens `path` to look at it, not to read or write it: folders and devices
// open too.
HANDLE OpenToQuery(const std::wstring& path);

inline FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// The input. ReadWhole ends the run (ReadFailure) when the input can't be
// read, and notes the file it read (NoteInputFile).

// The input read whole, in binary.
std::string ReadWhole(const std::string& path);
// As Platform::ReadStart; never ends the run, nor notes the file.
std::string ReadStart(const std::string& path, std::size_t most);

// The output.

// Writes all of `bytes`, or returns the error that stopped it (0 when all
// was written).
DWORD WriteFully(HANDLE handle, std::string_view bytes);
// As Platform::CreateOutput.
std::unique_ptr<OutputFile> CreateOutput(const std::string& path, const std::string& inputPath,
                                         std::string& whyNot);

// The console, and the converter between character sets.

// Writes console message `bytes` to standard output or error (`which`).
void WriteConsoleText(DWORD which, std::string_view bytes);
// As the Platform calls of the same names.
bool StderrIsTerminal();
int TerminalColumns();
std::unique_ptr<TextConverter> OpenConverter(Encoding from, Encoding to);

}  // namespace lyraskein::windows
