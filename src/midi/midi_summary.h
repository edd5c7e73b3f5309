// What --info tells of a MIDI file: its tracks, their words, its meters
// and its title, read without converting it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/encoding.h"
#include "midi/damage.h"

namespace lyraskein {

// What --info tells of a MIDI file.
struct MidiTrackSummary {
  std::string_view name;  // its first track name (meta 03), as bytes; views the input
  std::int64_t lyricSyllables = 0;
  std::int64_t textSyllables = 0;
  // The set its words look like (lyric events where it has any syllable),
  // Encoding::kAscii where they have no other byte.
  Encoding encoding = Encoding::kAscii;
};

struct MidiMeter {
  std::int64_t measure = 1;  // where it starts
  std::int64_t numerator = 4;
  std::int64_t denominator = 4;
};

struct MidiSummary {
  int format = 0;
  int trackCount = 0;  // as the header counts them
  int ticksPerQuarter = 0;
  std::int64_t measures = 0;  // up to the last event of any track
  std::vector<MidiMeter> meters;
  // The title the karaoke display shows (see TitleFinder), in the set the
  // words are guessed to be in.
  std::string title;
  std::vector<MidiTrackSummary> tracks;  // those found
  std::size_t chosenTrack = 0;           // from 1; 0 where no track has words
  bool chosenLyric = false;              // lyric events, else text events
};

// Reads every track of `input`, held whole, for --info; the summary views
// it. Stops the run as ReadMidiEvents does for a file whose meaning is not
// clear, never for one without words. What the walk over the chunks passed
// over is told to `damage` (where given), as ReadMidiEvents tells it.
MidiSummary DescribeMidiFile(std::string_view input, MidiDamageReporter* damage = nullptr);

}  // namespace lyraskein
