// The notes of a singing synthesizer's sequence (a VOCALOID or UTAU file),
// as the sequence holds them: each with its own tick, length and pitch and
// the syllable it sings, for an output that wants the melody itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "table/events.h"

namespace lyraskein {

struct SequenceNote {
  std::uint64_t tick = 0;    // from the file's start, in its ticks
  std::uint32_t length = 0;  // in ticks
  int noteNumber = 60;       // MIDI's: 60 is middle C
  std::string syllable;      // as a display shows it, in the words' set
  // A held note: it carries on the syllable of the note before ("-" in
  // VOCALOID, "+" or "ー" in UTAU), and is no syllable of its own.
  bool held = false;
};

// A track of a VOCALOID sequence that sings (UTAU's one track too).
struct VoiceTrack {
  std::size_t track = 0;  // from 1, as --track counts them
  std::string name;       // as the sequence names it, in the words' set
  std::size_t notes = 0;
  std::size_t syllables = 0;  // notes that start a syllable
};

// What a singing synthesizer's sequence says beside its words: where its
// sung time starts, its voices, and the notes of the one taken. The origin
// is the tick its rendered audio starts at: a VOCALOID editor renders from
// the end of its pre-measures, UTAU from the first tick.
struct VocalSequence {
  bool ust = false;              // an UTAU sequence, else a VOCALOID one
  std::int64_t preMeasures = 0;  // bars before the editor's measure 1
  std::uint64_t originTick = 0;
  std::vector<VoiceTrack> voices;
  std::size_t track = 0;            // of `voices`, the one taken (from 1)
  std::vector<SequenceNote> notes;  // of that track, in time order
};

// Where a syllable after a rest of `gap` ticks starts: a rest of a quarter
// note or more ends a line, one of two whole notes or more a verse, as a
// singer breathes and a song's parts are parted.
inline LineBreak BreakAfterRest(std::uint64_t gap, std::uint64_t ticksPerQuarter) {
  if (gap >= 8 * ticksPerQuarter) return LineBreak::kVerse;
  if (gap >= ticksPerQuarter) return LineBreak::kLine;
  return LineBreak::kNone;
}

// Whether the note `note` starts a syllable a display shows.
inline bool ShowsSyllable(const SequenceNote& note) { return !note.held && !note.syllable.empty(); }

}  // namespace lyraskein
