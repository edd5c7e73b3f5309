// The melody a song's words are sung to: which line of notes it is, the
// one note that sounds at each moment of it, and the octaves it is moved
// by to lie where people sing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "table/sung_notes.h"

namespace lyraskein {

// How near a note's start must lie to a syllable's to be taken as its
// note, in ticks: a 32nd note, for words placed a little off their notes.
std::uint64_t MatchTolerance(std::uint16_t ticksPerQuarter);

// How many of `syllables` (ticks, in order) a note of `notes` (by start)
// starts at, within `tolerance`.
std::size_t SyllablesOnNoteStarts(const std::vector<SungNote>& notes,
                                  const std::vector<std::uint64_t>& syllables,
                                  std::uint64_t tolerance);

// The line the words are sung to: the one whose note starts fall at the
// most syllables; of two alike, the one with fewer notes (an accompaniment
// that doubles the tune plays more), then the first. Nothing where no line
// has a note start at any syllable.
std::optional<std::size_t> ChooseMelody(const std::vector<NoteLine>& lines,
                                        const std::vector<std::uint64_t>& syllables,
                                        std::uint64_t tolerance);

// The line as one voice sings it: of notes that start together the
// highest, each ended where the next starts, if not before.
std::vector<SungNote> SingleVoice(std::vector<SungNote> notes);

// The whole octaves (positive: up) that bring the middle of `keys` (their
// median) into the range people sing, C3 to B4, the fewest that do; 0 for
// no key.
int OctaveShift(std::vector<std::int32_t> keys);

}  // namespace lyraskein
