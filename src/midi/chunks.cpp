#include "midi/chunks.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "midi/midi_file.h"

namespace lyraskein {

namespace {

std::uint32_t BigEndian(std::string_view bytes) {
  std::uint32_t value = 0;
  for (char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
  return value;
}

// Chunk ids are four printable ASCII characters.
bool IsChunkId(std::string_view id) {
  return std::all_of(id.begin(), id.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

bool IsMidiFile(std::string_view input) {
  return input.starts_with("MThd") ||
         (input.starts_with("RIFF") && input.size() >= 12 && input.substr(8, 4) == "RMID");
}

bool IsMidiFile(InputStream& input) {
  std::string start;
  return IsMidiFile(
      StreamedMidiSource(input).Get(0, std::min<std::size_t>(12, input.Size()), 12, 12, start));
}

TrackSpan LocateMidiFile(const MidiSource& input) {
  const std::size_t fileSize = input.size();
  std::string buffer;
  if (!input.Get(0, std::min<std::size_t>(4, fileSize), 4, 4, buffer).starts_with("RIFF")) {
    return TrackSpan{0, fileSize};
  }
  // RIFF chunks: a four-byte id, a little-endian length, the data padded to
  // an even length. The RIFF length itself is not trusted: the walk goes on
  // to the end of the file, so a wrong one costs nothing.
  std::size_t at = 12;
  while (fileSize - std::min(at, fileSize) >= 8) {
    const std::string_view head = input.Get(at, fileSize, 12, 12, buffer);
    if (head.size() < 8) break;  // the file got shorter: the run's check reports it
    const std::string_view id = head.substr(0, 4);
    std::uint32_t size = 0;
    for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<unsigned char>(head[4 + i]);
    const std::size_t begin = at + 8;
    if (id == "data") {
      if (head.substr(8, 4) != "MThd")
        MidiFileFailure(begin, "RMID data chunk holds no MThd chunk");
      return TrackSpan{begin, std::min<std::size_t>(begin + size, fileSize)};
    }
    at = begin + size + (size & 1);
  }
  MidiFileFailure(fileSize, "RMID file without a data chunk");
}

namespace {

// The header chunk, and in `length` the length it gives itself.
MidiHeader ReadHeader(MidiFileReader& reader, std::uint32_t& length) {
  const std::size_t start = reader.Offset();
  std::string_view id;
  if (!reader.TryReadBytes(4, id) || id != "MThd") MidiFileFailure(start, "no MThd chunk");
  if (!reader.TryReadBigEndian(4, length)) MidiFileFailure(start + 4, "MThd chunk cut short");
  if (length < 6) {
    MidiFileFailure(start + 4,
                    "MThd chunk too short (" + std::to_string(length) + " bytes, 6 needed)");
  }
  const std::size_t fields = reader.Offset();
  std::uint32_t format = 0, trackCount = 0, division = 0;
  if (!reader.TryReadBigEndian(2, format) || !reader.TryReadBigEndian(2, trackCount) ||
      !reader.TryReadBigEndian(2, division)) {
    MidiFileFailure(fields, "MThd chunk cut short");
  }
  if (format > 1) {
    MidiFileFailure(fields, "format " + std::to_string(format) +
                                " (only formats 0 and 1 play their tracks together)");
  }
  if (division & 0x8000) {
    MidiFileFailure(fields + 4, "SMPTE time division: no beats to place words on");
  }
  if (division == 0) MidiFileFailure(fields + 4, "time division of 0 ticks per quarter note");
  return MidiHeader{static_cast<std::uint16_t>(format), static_cast<std::uint16_t>(trackCount),
                    static_cast<std::uint16_t>(division)};
}

}  // namespace

MidiLayout ReadLayout(const MidiSource& input, MidiDamageReporter* damage) {
  const TrackSpan file = LocateMidiFile(input);
  std::string buffer;
  MidiLayout layout;
  std::size_t at = file.begin;
  {
    const std::string_view head = input.Get(at, file.end, 14, 14, buffer);
    MidiFileReader reader(head, at, at + head.size(), at);
    std::uint32_t length = 0;
    layout.header = ReadHeader(reader, length);
    // A longer header has fields this reader does not know.
    at = reader.Offset() + std::min<std::size_t>(length - 6, file.end - reader.Offset());
  }
  const std::size_t wanted = layout.header.format == 0 ? 1 : layout.header.trackCount;
  // Each is told with the track just found, unless it names another.
  const auto warn = [&](MidiDamage found) {
    layout.damaged = true;
    if (damage == nullptr) return;
    if (found.track == 0) found.track = layout.tracks.size();
    damage->PassedOver(found);
  };
  using Kind = MidiDamage::Kind;
  // Bytes after the tracks that are no chunk are junk, passed over as
  // TiMidity++ passes them over; told of where nothing else was.
  const auto junkAfterTracks = [&] {
    if (!layout.damaged)
      warn({.kind = Kind::kJunkAfterTracks, .offset = at, .bytes = file.end - at});
  };
  // After the counted tracks, chunks of other kinds may follow: an XF file's
  // karaoke and information chunks among them.
  for (;;) {
    const bool tracksFound = layout.tracks.size() >= wanted;
    if (tracksFound && layout.karaoke) break;
    const std::string_view head = input.Get(at, file.end, 8, 8, buffer);
    if (head.size() < 8) {  // cut off
      if (!tracksFound) {
        warn({.kind = Kind::kTracksMissing, .offset = file.end, .counted = wanted});
      } else if (at < file.end) {
        junkAfterTracks();
      }
      break;
    }
    const std::string_view id = head.substr(0, 4);
    const std::uint32_t length = BigEndian(head.substr(4, 4));
    const std::size_t begin = at + 8;
    const std::size_t remaining = file.end - begin;
    if (id == "MTrk" && !tracksFound) {
      at = begin + std::min<std::size_t>(length, remaining);
      layout.tracks.push_back(TrackSpan{begin, at, length > remaining});
      if (length > remaining) {
        warn({.kind = Kind::kTrackCut, .offset = file.end});
        break;
      }
      continue;
    }
    if (id == "XFKM") {
      // The song's words: a chunk cut short would lose some of them.
      if (length > remaining) {
        MidiFileFailure(at + 4, "XFKM chunk of " + std::to_string(length) +
                                    " bytes runs past the end of the file");
      }
      if (!layout.karaoke) layout.karaoke = TrackSpan{begin, begin + length};
      at = begin + length;
      continue;
    }
    if (IsChunkId(id) && length <= remaining) {
      if (id == "XFIH" && !layout.information)
        layout.information = TrackSpan{begin, begin + length};
      at = begin + length;
      continue;
    }
    if (tracksFound) {
      junkAfterTracks();
      break;
    }
    // No chunk starts here: junk after the last track (often read as a
    // chunk of many megabytes), or the track before it is longer than its
    // length says. TiMidity++ reads a track to its end-of-track event, so it
    // plays the second kind; the walk goes on at the next "MTrk", and the
    // track before it runs up to there.
    const std::size_t next = input.Find("MTrk", at + 1, file.end);
    if (next == std::string_view::npos) {
      warn({.kind = Kind::kJunkAfterTracks, .offset = at, .bytes = file.end - at});
      break;
    }
    if (!layout.tracks.empty() && layout.tracks.back().end == at) {
      warn({.kind = Kind::kTrackRunsOn, .offset = at, .next = next});
      layout.tracks.back().end = next;
    } else {
      warn({.kind = Kind::kJunkBeforeTrack,
            .offset = at,
            .track = layout.tracks.size() + 1,
            .bytes = next - at});
    }
    at = next;
  }
  return layout;
}

}  // namespace lyraskein
