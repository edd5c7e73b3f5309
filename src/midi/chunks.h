// The chunk walk of a MIDI file: where the Standard MIDI File lies (whole,
// or inside an RMID file), its header, its track chunks and an XF file's
// chunks. Seen only by the MIDI reader's files and their tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "midi/damage.h"
#include "midi/source.h"

namespace lyraskein {

struct MidiHeader {
  std::uint16_t format = 0;
  std::uint16_t trackCount = 0;
  std::uint16_t ticksPerQuarter = 0;
};

// The event bytes of one "MTrk" chunk, as offsets into the input.
struct TrackSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool cut = false;  // the file ends before the length its chunk gives
};

struct MidiLayout {
  MidiHeader header;
  std::vector<TrackSpan> tracks;  // at most header.trackCount, in file order
  // Whether the walk passed over anything in a damaged file.
  bool damaged = false;
  std::optional<TrackSpan> karaoke;      // the events of an XF file's first "XFKM" chunk
  std::optional<TrackSpan> information;  // and of its first "XFIH" chunk
};

// Where the Standard MIDI File lies in `input`: all of it, or the payload of
// an RMID file's "data" chunk (other RIFF chunks, before or after it, are
// passed over). Stops the run when an RMID file has no such chunk or the
// chunk holds no "MThd".
TrackSpan LocateMidiFile(const MidiSource& input);

// Reads the header chunk and finds the track chunks after it, and an XF
// file's "XFKM" and "XFIH" chunks wherever they lie (usually after the
// last track),
// passing over chunks of any other kind. A track cut short by the end of the file ends
// there; fewer tracks than the header counts are the tracks there are; chunks
// after the counted tracks are never read. Where no chunk starts (no id of
// printable characters, or a length past the end of the file) the walk goes
// on at the next "MTrk" and the track just before runs up to it (its length
// was short); with none, the walk ends (junk after the last track). Each of
// these, and bytes after the counted tracks that are no chunk, is told to
// `damage` (where given). Stops the run for a header chunk under six
// bytes, format 2 or above, an SMPTE division or a division of 0, and for an
// "XFKM" chunk whose length runs past the end of the file.
MidiLayout ReadLayout(const MidiSource& input, MidiDamageReporter* damage = nullptr);

}  // namespace lyraskein
