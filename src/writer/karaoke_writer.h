// Writing the karaoke display: the song's lines shown ahead in two blocks
// that take turns, each syllable lit in another colour on the step it is sung.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/encoding.h"
#include "base/script_sink.h"
#include "table/measure_table.h"

namespace lyraskein {

// @COLOR numbers: 0, the terminal's own, and 30 to 37 read the same in every
// display of TiMidity++ (the others differ between them).
struct KaraokeColors {
  std::int32_t waiting = 0;
  std::int32_t sung = 31;
};

// Whether `colors` are two different colours that read the same everywhere.
bool AreKaraokeColors(const KaraokeColors& colors);

// What the display needs of the song beside its table.
struct KaraokeSong {
  Encoding encoding;              // of the table's texts and the title
  std::uint16_t ticksPerQuarter;  // a MIDI file's; 0 for an event list
  std::string_view title;         // empty for none
};

struct KaraokeOptions {
  bool noHyphen = false;
  KaraokeColors colors;
};

// A count-in of the display: its marks, before the syllable at `measure`
// and `beat`.
struct CountInPlace {
  std::int32_t measure;
  std::int32_t beat;
  std::int32_t marks;
};

// What the display shows beside the words: how many readings stand above
// their kanji, and where the count-ins fall.
struct KaraokeExtras {
  std::int64_t readings = 0;
  std::vector<CountInPlace> countIns;
};
// REQUIRES: the table was built with its syllables kept.
KaraokeExtras FindKaraokeExtras(const MeasureTable& table, std::uint16_t ticksPerQuarter);

// Writes the karaoke script for `table` into `sink`.
// REQUIRES: the table was built with its syllables kept.
// Stops the run on a time signature the script cannot state.
void WriteKaraokeScript(const MeasureTable& table, const KaraokeSong& song,
                        const KaraokeOptions& options, ScriptSink& sink);

}  // namespace lyraskein
