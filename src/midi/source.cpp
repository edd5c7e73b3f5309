#include "midi/source.h"

#include <algorithm>
#include <string>

namespace lyraskein {

void MidiFileFailure(std::size_t at, std::string_view what) {
  UnexpectedFailure(Failure::kInvalidMidiFile,
                    "byte " + std::to_string(at) + ": " + std::string(what));
}

// ---------------------------------------------------------------- reader

bool MidiFileReader::TryReadByte(std::uint8_t& value) {
  if (offset_ >= end_) return false;
  value = static_cast<unsigned char>(bytes_[offset_++ - base_]);
  return true;
}

bool MidiFileReader::TryReadBigEndian(int size, std::uint32_t& value) {
  std::string_view bytes;
  if (!TryReadBytes(static_cast<std::size_t>(size), bytes)) return false;
  value = 0;
  for (char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
  return true;
}

bool MidiFileReader::TryReadBytes(std::size_t size, std::string_view& bytes) {
  if (size > Remaining()) return false;
  bytes = bytes_.substr(offset_ - base_, size);
  offset_ += size;
  return true;
}

bool MidiFileReader::TryReadVariableLength(std::uint32_t& value) {
  const std::size_t start = offset_;
  std::uint32_t result = 0;
  for (int i = 0; i < 4; ++i) {
    std::uint8_t byte;
    if (!TryReadByte(byte)) {
      offset_ = start;
      return false;
    }
    result = (result << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) {
      value = result;
      return true;
    }
  }
  MidiFileFailure(start, "variable-length number longer than four bytes");
}

// ---------------------------------------------------------------- sources

std::size_t MidiSource::Find(std::string_view text, std::size_t from, std::size_t end) const {
  // A held file gives the rest of it in one piece, searched once.
  std::string buffer;
  while (from < end && end - from >= text.size()) {
    const std::string_view piece = Get(from, end, text.size(), kStreamPiece, buffer);
    if (piece.size() < text.size()) break;
    const std::size_t found = piece.find(text);
    if (found != std::string_view::npos) return from + found;
    from += piece.size() - (text.size() - 1);  // a text may start in one piece and end in the next
  }
  return std::string_view::npos;
}

std::string_view HeldMidiSource::Get(std::size_t offset, std::size_t end, std::size_t, std::size_t,
                                     std::string&) const {
  return whole_.substr(offset, end - offset);
}

std::string_view StreamedMidiSource::Get(std::size_t offset, std::size_t end, std::size_t least,
                                         std::size_t most, std::string& buffer) const {
  const std::size_t needed = std::min(least, end - offset);
  const std::size_t wanted = std::min(end - offset, std::max(least, most));
  if (buffer.size() < wanted) buffer.resize(wanted);
  std::size_t got = 0;
  while (got < wanted) {
    const std::size_t more = stream_.ReadAt(offset + got, buffer.data() + got, wanted - got);
    if (more == 0) break;  // the file is shorter than it was: the run's check reports it
    got += more;
    if (got >= needed) break;
  }
  return std::string_view(buffer.data(), got);
}

}  // namespace lyraskein
