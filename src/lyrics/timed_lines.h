// A song's words in real time, a display line at a time: the lines the
// karaoke display breaks them into, each syllable with the centisecond it
// is sung. What the LRC and ASS writers share.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/encoding.h"
#include "table/measure_table.h"
#include "writer/karaoke_layout.h"

namespace lyraskein {

// Times in centiseconds from the song's start.
using Centiseconds = std::uint64_t;

struct TimedWord {
  std::string_view text;  // as the line shows it: no mark, no blank opening or ending its line
  Centiseconds start;
  bool hyphen = false;     // a "-" after it: its line breaks a word there
  std::uint64_t tick = 0;  // where in the song, in its ticks
};

struct TimedLine {
  std::vector<TimedWord> words;  // at least one
  // When its last syllable ends: the next syllable's onset, but held at
  // most `hold` ticks (see LineTiming), and at the song's end for its last.
  Centiseconds end = 0;
};

// What real time the song's ticks stand for.
struct LineTiming {
  std::function<Centiseconds(std::uint64_t tick)> at;  // a tick's time
  // The longest a line's last syllable is held before the next line's
  // first: no note's end is read, and a rest before the next line would
  // otherwise hold the syllable through it.
  std::uint64_t hold = 0;
  std::uint64_t lastTick = 0;  // where the song ends
};

// Pulls the lines from the table's kept syllables, in song order, holding
// only a line ahead. Keeps references: `table` must outlive it.
// REQUIRES: the table was built with its syllables kept, from a MIDI file
// (every syllable has its tick).
class TimedLines {
 public:
  // With `noHyphen`, a word broken at a line's end takes no hyphen.
  TimedLines(const MeasureTable& table, Encoding encoding, bool noHyphen, LineTiming timing);
  TimedLines(MeasureTable&&, Encoding, bool, LineTiming) = delete;

  // The next line; nothing after the last.
  std::optional<TimedLine> Next();

 private:
  // A line as the layout gives it, its syllables still in ticks.
  struct TickLine {
    std::vector<KaraokeUnit> units;
  };
  std::optional<TickLine> NextTickLine();

  LineTiming timing_;
  KaraokeLayout layout_;
  std::vector<TickLine> pending_;  // of the block being read, in order
  std::size_t nextPending_ = 0;
  std::optional<TickLine> ahead_;
  bool started_ = false;
};

// `text` without the blanks at its start (`front`) and end (`back`).
std::string_view TrimBlanks(std::string_view text, bool front, bool back);

}  // namespace lyraskein
