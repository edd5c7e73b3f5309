// Types and byte-text routines shared by every phase of a conversion.
//
// Every text is a byte string as read from the input, never decoded here:
// lengths and comparisons count bytes. Where a screen column or a character
// matters, encodings.h reads the bytes in the song's character set.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "large_pages.h"

namespace lyraskein {

// The expected ways a run can fail, each with a fixed message of its own.
// The messages and their encoding belong to run control; a phase only names
// which one it ends with.
enum class Fatal {
  kUsage,       // a wrong command line, or an input that is no existing file
  kNoLyrics,    // nothing to convert in the input
  kWriteError,  // the output can't be created
};

// How a run ends when it does not end normally. Every failure, expected or
// not, is thrown as a RunStop and turned into console output and an exit
// status in exactly one place (RunLyraskein).
struct RunStop {
  enum class Kind {
    kFatal,       // expected: a fixed message (or the usage text), status 1
    kUnexpected,  // anything else: a report on stderr, status 217
  };
  Kind kind = Kind::kUnexpected;
  Fatal fatal = Fatal::kUsage;  // kFatal: which message
  std::string failureKind;      // kUnexpected: what went wrong, e.g. "invalid number"
  std::string message;          // kUnexpected: the details; kFatal: what the user is told
                                // besides the fixed message (may be empty)
  // The text at fault, when the stop can point at it; run control gives its
  // line when it lies in the input. A view only: valid as long as what it
  // points into, and never read, only compared with the input's bounds.
  std::string_view offending;
};

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFatal = 1;
inline constexpr int kExitUnexpected = 217;

inline constexpr std::string_view kLineEnd = "\r\n";

// Expected failure: run control prints the message `which` names (and
// `detail`, when given) and the run ends with status 1.
[[noreturn]] void FatalStop(Fatal which, std::string detail = {});

// Unexpected failure: a report on stderr, the run ends with status 217.
// `offending` is the text at fault, when known (see RunStop::offending).
[[noreturn]] void UnexpectedFailure(std::string failureKind, std::string message,
                                    std::string_view offending = {});

// Bytes `from` to `from + count - 1` of `text`, counting from 1; clipped to
// the text. Inline: the reader cuts two on every line it keeps.
inline std::string_view Slice(std::string_view text, std::size_t from, std::size_t count) {
  if (from < 1 || from > text.size()) return {};
  return text.substr(from - 1, count);
}

// Decimal conversion of measure, beat, numerator and denominator texts:
// leading blanks and TABs, an optional sign, an optional base prefix
// ("$", "x", "X", "0x", "0X" hexadecimal, "%" binary, "&" octal) and at least
// one digit; a NUL byte ends the number. Decimal values must fit in int32;
// prefixed values may go up to FFFFFFFF and are read as two's complement.
// Returns false for anything else (and for texts over 255 bytes).
bool TryParseInteger(std::string_view text, std::int32_t& value);

// The usual number text, as a sequencer writes positions: one to nine
// decimal digits and nothing else. False for anything else.
inline bool TryParsePlainDigits(std::string_view text, std::int32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  std::int32_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  value = result;
  return true;
}

// ParseInteger for any text, by the whole rules above.
std::int32_t ParseAnyInteger(std::string_view text);

// TryParseInteger, with a rejected text ending the run as an unexpected
// failure that quotes it. Inline for plain digits: the reader and the table
// convert three numbers on every lyric line.
inline std::int32_t ParseInteger(std::string_view text) {
  std::int32_t value = 0;
  return TryParsePlainDigits(text, value) ? value : ParseAnyInteger(text);
}

// Writes the decimal digits of `magnitude` so that they end just before
// `end`, and returns where they start (no printf: this runs once per output line).
inline char* DigitsBefore(char* end, std::uint64_t magnitude) {
  do {
    *--end = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  return end;
}

// The capacity to reserve for `text` once it is full: at least 64 KiB more,
// and twice as much, so that a text read in pieces of unknown number (a
// pipe) is copied a bounded number of times on every standard library,
// whose own growth on reserve() need not be geometric.
inline std::size_t GrownCapacity(const std::string& text) {
  return std::max(text.capacity() + (std::size_t{1} << 16), 2 * text.capacity());
}

// Copies `size` bytes, Word <= size <= 2 * sizeof(Word), as two words that
// overlap in the middle.
template <typename Word>
inline void CopyHeadAndTail(char* to, const char* from, std::size_t size) {
  Word head, tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + size - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + size - sizeof tail, &tail, sizeof tail);
}

// memcpy for the few bytes of a syllable or a position line, copied
// millions of times a large song: fixed-size copies the compiler turns into
// a move or two, where a call to memcpy took a tenth of such a run
// (hot: re-measure with bench/run.sh).
inline void CopyBytes(char* to, const char* from, std::size_t size) {
  if (size > 16) {
    std::memcpy(to, from, size);
  } else if (size >= 8) {
    CopyHeadAndTail<std::uint64_t>(to, from, size);
  } else if (size >= 4) {
    CopyHeadAndTail<std::uint32_t>(to, from, size);
  } else if (size > 0) {
    const char first = from[0], middle = from[size / 2], last = from[size - 1];
    to[0] = first;
    to[size / 2] = middle;
    to[size - 1] = last;
  }
}

// Appends `value` in plain decimal.
void AppendDecimal(std::string& out, std::int64_t value);

// One character of UTF-8 text: its code point and its length in bytes.
struct Utf8Character {
  char32_t codePoint = 0;
  std::size_t length = 0;  // 0: no well-formed character
};

// The character that starts at byte `at` of `text`; length 0 for a stray or
// cut-short sequence, an overlong form, a value past U+10FFFF and, unless
// `surrogatesAllowed` (WTF-8, as file names carry them), a surrogate.
// REQUIRES: at < text.size().
Utf8Character DecodeUtf8(std::string_view text, std::size_t at, bool surrogatesAllowed = false);

// The bytes of a run's input: a string of its own, or memory held for it
// (a mapped file) with a check that the bytes are still those of the file.
// Views of View() stay valid while the buffer lives and is not assigned to.
class InputBuffer {
 public:
  InputBuffer() = default;
  InputBuffer(std::string bytes) : owned_(std::move(bytes)) {}  // NOLINT: a string is an input
  InputBuffer(std::string_view bytes, std::shared_ptr<const void> holder,
              std::function<void()> checkUnchanged)
      : held_(bytes), holder_(std::move(holder)), checkUnchanged_(std::move(checkUnchanged)) {}

  std::string_view View() const { return holder_ ? held_ : std::string_view(owned_); }

  // Ends the run (unexpected failure) when the file changed, shrank or could
  // not be read while the run held it; then every text seen may be wrong.
  void CheckUnchanged() const {
    if (checkUnchanged_) checkUnchanged_();
  }

 private:
  std::string owned_;
  std::string_view held_;
  std::shared_ptr<const void> holder_;
  std::function<void()> checkUnchanged_;
};

// How much of a streamed input is read at a time: little enough to stay in
// the processor's cache between the read and the scan, and for the buffer
// to cost no more than a few dozen fresh pages.
inline constexpr std::size_t kStreamPiece = std::size_t{128} << 10;

// An input read a piece at a time, by a reader that keeps only what it
// needs of it: no memory in proportion to the input, where holding a large
// one whole costs more than reading it.
class InputStream {
 public:
  virtual ~InputStream() = default;
  // Copies up to `size` bytes from byte `offset` on into `buffer` and
  // returns how many: fewer where the system gave fewer, 0 at the end.
  virtual std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) = 0;
  // The input's size when it was opened.
  virtual std::uint64_t Size() const = 0;
  // As InputBuffer::CheckUnchanged, for the bytes read so far.
  virtual void CheckUnchanged() const = 0;
};

// Texts a run makes rather than finds in its input, in blocks that never
// move: a view of a text stays valid for as long as the arena lives.
class TextArena {
 public:
  TextArena() = default;
  // With `largeBlocks`, blocks of 2 MiB pages (see LargePages) rather than
  // of 64 KiB from the heap.
  explicit TextArena(bool largeBlocks)
      : blockSize_(largeBlocks ? LargePages::kPageSize : kBlockSize) {}

  // Room for `size` bytes after all the others. Inline: the table copies
  // every text it keeps.
  char* Allocate(std::size_t size) {
    if (size > static_cast<std::size_t>(end_ - next_)) return AllocateFallback(size);
    char* start = next_;
    next_ += size;
    return start;
  }
  // A copy of `text` in the arena.
  std::string_view Copy(std::string_view text) {
    if (text.empty()) return {};
    char* start = Allocate(text.size());
    CopyBytes(start, text.data(), text.size());
    return {start, text.size()};
  }

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 16;

  char* AllocateFallback(std::size_t size);

  std::vector<LargePages> blocks_;
  std::size_t blockSize_ = kBlockSize;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace lyraskein
