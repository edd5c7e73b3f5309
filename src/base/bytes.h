// Byte-text routines: every text is a byte string as read from the input,
// never decoded here; lengths and comparisons count bytes. Where a screen
// column or a character matters, encodings.h reads the bytes in the song's
// character set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace lyraskein {

inline constexpr std::string_view kLineEnd = "\r\n";

// `text` with the ASCII letters a-z in upper case, every other byte as it
// is: how switches and names are compared in any letter case.
inline std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Whether every byte of `text` is below 80: ASCII, the same in every set.
inline bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Bytes `from` to `from + count - 1` of `text`, counting from 1; clipped to
// the text. Inline: the reader cuts two on every line it keeps.
inline std::string_view Slice(std::string_view text, std::size_t from, std::size_t count) {
  if (from < 1 || from > text.size()) return {};
  return text.substr(from - 1, count);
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

// The line (from 1) of `input` that holds its byte `offset`: CR LF, LF and
// a lone CR each end a line. 0 when `offset` lies outside `input`.
inline std::int64_t LineOf(std::string_view input, std::int64_t offset) {
  // Only when a run fails: a count from the start is no cost worth avoiding.
  if (offset < 0 || static_cast<std::uint64_t>(offset) >= input.size()) return 0;
  const char* begin = input.data();
  const char* end = begin + input.size();
  const char* at = begin + offset;
  std::int64_t line = 1;
  for (const char* p = begin; p != at; ++p) {
    if (*p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n'))) ++line;
  }
  return line;
}

}  // namespace lyraskein
