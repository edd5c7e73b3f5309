// What the system layer does the same way on every system: how much input a
// run reads, how an input is read to its end, what a script's temporary
// file is called, which file the input was, and the words of its failures.
// Written once for the POSIX and the Windows layer, and tested without the
// disk: the system calls stay with each layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lyraskein {

// The most a run reads. The largest event list the format holds is some
// 35 MB; an input past 2 GiB is no event list (a device such as /dev/zero
// never ends), and reading on would end only when the system kills the
// process for its memory.
inline constexpr std::uint64_t kLargestInput = std::uint64_t{1} << 31;

// Unexpected failures of the system layer, with `detail` as the report
// shows it: the input can't be read, the output can't be written.
[[noreturn]] void ReadFailure(std::string detail);
[[noreturn]] void WriteFailure(std::string detail);

// Ends the run (ReadFailure) for the input `shownName`, as the report shows
// the name, being larger than kLargestInput.
[[noreturn]] void InputTooLarge(const std::string& shownName);

// Copies up to `size` bytes into `buffer` and returns how many, 0 at the
// end; ends the run itself (ReadFailure) when the system fails.
using ReadSome = std::function<std::size_t(char* buffer, std::size_t size)>;

// Reads the rest of an input (a pipe, a device, a file) straight into
// `content`'s own buffer, growing it only when full: a regular file's size
// and one byte more, reserved beforehand, take all of it without a copy.
// At most 1 MiB a read, so that the space opened for each read (and zeroed
// by resize) stays in proportion to what comes in. Ends the run
// (InputTooLarge) once more than `most` bytes came: kLargestInput in the
// program, less in a test. The caller closes its input either way.
void ReadToEnd(std::string& content, std::uint64_t most, const std::string& shownName,
               const ReadSome& readSome);

// The file a script is written to before it takes the place of `target`:
// ".NAME.lyraskein-SUFFIX" in the target's folder, hidden, recognisable,
// and on the same volume, so that the rename can't fail for crossing one.
// A long NAME is cut to 200 units, so that the name stays within the 255 a
// folder entry may have. POSIX names: bytes, folders ending at '/'.
std::string TemporaryPath(std::string_view target, std::string_view suffix);
// Windows names: UTF-16 units, folders ending at '\' or '/', and never cut
// inside a surrogate pair.
std::wstring TemporaryPath(std::wstring_view target, std::wstring_view suffix);

// A file as the system tells files apart: the same device (volume) and
// index, the same file, whatever name or link reached it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file the calling thread read its input from last, so that no output
// replaces it under another name: each song in flight has its own. None
// before the thread noted one.
void NoteInputFile(FileIdentity file);
std::optional<FileIdentity> InputFileReadLast();

}  // namespace lyraskein
