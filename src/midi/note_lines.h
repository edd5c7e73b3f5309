// The notes of a MIDI file, one line for each (track, channel) pair that
// plays any: what a melody is looked for in. Seen only by the MIDI reader's
// files and their tests.
#pragma once

#include <vector>

#include "midi/chunks.h"
#include "midi/source.h"
#include "table/sung_notes.h"

namespace lyraskein {

// The channel General MIDI keeps for drums (channel 10, counted from 1),
// whose keys are instruments, not pitches.
inline constexpr int kDrumChannel = 10;

// Every track's notes, but the drum channel's, in (track, channel) order.
// A note lasts from its note-on (velocity above 0) to the first note-off
// of its key and channel after it (a note-on of velocity 0 is one); a note
// still sounding where its track ends ends there, and one of no length is
// no note. Stops the run as the track decoder does.
std::vector<NoteLine> ReadNoteLines(const MidiSource& input, const MidiLayout& layout);

}  // namespace lyraskein
