// Where a MIDI file's bytes come from: held whole or streamed, behind one
// interface, so that the readers above never ask which; and a reader over a
// window of them that counts offsets from the file's start. Seen only by the
// MIDI reader's files and their tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/input.h"
#include "base/stop.h"

namespace lyraskein {

// Ends the run for a fault at byte `at` of the input:
// UnexpectedFailure(Failure::kInvalidMidiFile, "byte N: what").
[[noreturn]] void MidiFileFailure(std::size_t at, std::string_view what);

// Reads bytes [begin, end) of a buffer that holds the file's bytes from
// `base` on, counting offsets from the file's start, so that a failure names
// the byte in the file however deep in it the reader works. `bytes` must
// outlive the reader.
class MidiFileReader {
 public:
  MidiFileReader(std::string_view bytes, std::size_t begin, std::size_t end, std::size_t base = 0)
      : bytes_(bytes), base_(base), offset_(begin), end_(end) {}
  explicit MidiFileReader(std::string_view bytes) : MidiFileReader(bytes, 0, bytes.size()) {}
  MidiFileReader(std::string&&, std::size_t, std::size_t,
                 std::size_t = 0) = delete;  // would outlive the bytes
  explicit MidiFileReader(std::string&&) = delete;

  std::size_t Offset() const { return offset_; }
  std::size_t End() const { return end_; }
  std::size_t Remaining() const { return end_ - offset_; }
  bool StartsWith(std::string_view text) const {
    return Remaining() >= text.size() && bytes_.substr(offset_ - base_, text.size()) == text;
  }

  // Each Try call returns false, and leaves the offset where it was, when
  // the window ends before the item does.
  bool TryReadByte(std::uint8_t& value);
  bool TryReadBigEndian(int size, std::uint32_t& value);  // size 1 to 4
  bool TryReadBytes(std::size_t size, std::string_view& bytes);
  // A variable-length number; stops the run when it has more than four bytes.
  bool TryReadVariableLength(std::uint32_t& value);
  // Moves up to `size` bytes on, fewer where the window ends.
  void Skip(std::size_t size) { offset_ += size < Remaining() ? size : Remaining(); }

 private:
  std::string_view bytes_;
  std::size_t base_;
  std::size_t offset_;
  std::size_t end_;
};

// The bytes of a MIDI file, as LevelDB's RandomAccessFile gives a table's:
// each read returns a view of the source's own memory (held whole) or fills
// the caller's buffer (streamed, so that a large file is never held whole).
// The reader goes through the file in order, and at times a second time
// through the track it takes its words from.
class MidiSource {
 public:
  MidiSource(const MidiSource&) = delete;
  MidiSource& operator=(const MidiSource&) = delete;
  virtual ~MidiSource() = default;

  std::size_t size() const { return size_; }

  // Bytes from `offset` on, up to `end` (at most size()): at least `least`
  // of them unless the file ends first, and as many more as the source has
  // at hand, up to `most` where it has to copy them. The view lasts as long
  // as the source and `buffer`, which a streamed source reads into.
  virtual std::string_view Get(std::size_t offset, std::size_t end, std::size_t least,
                               std::size_t most, std::string& buffer) const = 0;
  // Where the first `text` lies that starts at or after `from` and ends by
  // `end`; npos where none does.
  std::size_t Find(std::string_view text, std::size_t from, std::size_t end) const;

 protected:
  explicit MidiSource(std::size_t size) : size_(size) {}

 private:
  std::size_t size_;
};

// A file held whole in memory: every Get is a view of it. `whole` must
// outlive the source.
class HeldMidiSource final : public MidiSource {
 public:
  explicit HeldMidiSource(std::string_view whole) : MidiSource(whole.size()), whole_(whole) {}
  explicit HeldMidiSource(std::string&&) = delete;  // would outlive the bytes

  std::string_view Get(std::size_t offset, std::size_t end, std::size_t least, std::size_t most,
                       std::string& buffer) const override;

 private:
  std::string_view whole_;
};

// A file read from a stream, a window at a time: Get gives as many bytes as
// the system gives at once, never more than `most` (nor fewer than `least`
// unless the file ends), in the caller's buffer. `stream` must outlive the
// source.
class StreamedMidiSource final : public MidiSource {
 public:
  explicit StreamedMidiSource(InputStream& stream)
      : MidiSource(static_cast<std::size_t>(stream.Size())), stream_(stream) {}

  std::string_view Get(std::size_t offset, std::size_t end, std::size_t least, std::size_t most,
                       std::string& buffer) const override;

 private:
  InputStream& stream_;
};

}  // namespace lyraskein
