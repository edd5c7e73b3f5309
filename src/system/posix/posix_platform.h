// The POSIX system layer in its parts: the input (platform_posix_input.cpp),
// the output (platform_posix_output.cpp) and the console
// (platform_posix_console.cpp), which platform_posix.cpp puts together as
// the Platform. Seen only by those files.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/encoding.h"
#include "base/input.h"
#include "base/text_converter.h"
#include "system/platform.h"
#include "system/platform_rules.h"

namespace lyraskein::posix {

// "PATH: " and the C library's words for `error`.
inline std::string ErrorText(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

inline FileIdentity IdentityOf(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

// The input. Each call ends the run (ReadFailure) when the input can't be
// read, and notes the file it read (NoteInputFile).

// The input held whole: a regular file mapped where `map` allows and it
// can be, else read.
InputBuffer HoldInput(const std::string& path, bool map);
// As Platform::OpenInput, held as HoldInput holds it.
OpenedInput OpenInput(const std::string& path, bool map);
// As Platform::ReadStart; never ends the run, nor notes the file.
std::string ReadStart(const std::string& path, std::size_t most);
// Ends the run when the file open as `fd` is no longer what `info` says it
// was, or its bytes were not all there (`whole` false).
void CheckFileUnchanged(int fd, const struct stat& info, bool whole, const std::string& path);
// `fd`, a regular file, mapped whole, its check guarded against the file
// shrinking under the run; or no buffer when the system can't map it (then
// it is read). Takes `fd` on success.
std::optional<InputBuffer> MapFile(int fd, const struct stat& info, const std::string& path);

// The output.

// Writes all of `bytes`, or returns the error that stopped it (0 when all
// was written).
int WriteFully(int fd, std::string_view bytes);
// As Platform::CreateOutput and Platform::FlushTogether.
std::unique_ptr<OutputFile> CreateOutput(const std::string& path, const std::string& inputPath,
                                         std::string& whyNot);
void FlushTogether(const std::vector<OutputFile*>& outputs);

// The console, and the converter between character sets.

// A closed standard output or error held, so that no file takes its number.
void HoldClosedConsole();
// As the Platform calls of the same names.
bool ConsoleWantsUtf8();
void WriteStdout(std::string_view bytes);
void WriteStderr(std::string_view bytes);
bool StderrIsTerminal();
int TerminalColumns();
std::unique_ptr<TextConverter> OpenConverter(Encoding from, Encoding to);

}  // namespace lyraskein::posix
