// Writing an UltraStar song file (format 1.1.0), the song file of the
// singing games: a header, a line for each note with its beat, length,
// pitch and syllable, a line at each end of phrase, and "E". The notes come
// placed on their melody (see PlaceSyllables), from whatever file held
// them; this writer only times them.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/script_sink.h"
#include "lyrics/sung_syllables.h"
#include "lyrics/ultrastar_grid.h"

namespace lyraskein {

// The first bytes of every file this writer makes: how a file it wrote is
// told from one it did not (and must not write over).
inline constexpr std::string_view kUltraStarStart = "#VERSION:1.1.0\n#CREATOR:lyraskein";

// What the header names; the texts are UTF-8. The title and the artist are
// never left empty (the games need both): "Unknown" stands for one missing.
struct UltraStarHeader {
  std::string_view title;
  std::string_view artist;
  std::string_view audio;  // the audio file's name, beside the song file
  std::string_view maker;  // "lyraskein VERSION"
};

// Where the song's ticks stand in real time.
struct UltraStarTiming {
  std::function<std::uint64_t(std::uint64_t tick)> microsAt;
  std::uint16_t ticksPerQuarter = 0;
};

// What the written file holds, against the song's own times.
struct UltraStarResult {
  UltraStarGrid grid;
  // The furthest a note starts from its time, in microseconds.
  std::uint64_t largestError = 0;
};

// Writes the song: the notes of `placement` moved by `octaves` whole
// octaves, each at the beat nearest its time on the grid ChooseGrid makes
// of the notes' starts and the song's tempos there. A note lasts at least a
// beat and never into the next; a phrase ends at its last note's end.
// REQUIRES: placement has a note.
UltraStarResult WriteUltraStar(const UltraStarHeader& header, const Placement& placement,
                               int octaves, const UltraStarTiming& timing, ScriptSink& sink);

}  // namespace lyraskein
