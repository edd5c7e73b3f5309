// The words put on the melody: each syllable a note at its own time, with
// the pitch of the melody note sounding there, a syllable sung over several
// notes continued on each, and one with no note under it left free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/sung_notes.h"

namespace lyraskein {

// A syllable of the words, as a line shows it, at its tick.
struct SungSyllable {
  std::string_view text;
  std::uint64_t tick = 0;
  bool hyphen = false;  // a "-" after it: its line breaks a word there
};

// The lines of the words, in order; each syllable after the one before.
using SungPhrases = std::vector<std::vector<SungSyllable>>;

struct PlacedNote {
  enum class Kind { kSung, kFreestyle };
  Kind kind = Kind::kSung;
  std::uint64_t start = 0;  // in ticks
  std::uint64_t end = 0;    // after start
  std::int32_t key = kMiddleC;
  std::string text;  // "~" for a syllable's further note

  bool operator==(const PlacedNote&) const = default;
};

struct Placement {
  std::vector<std::vector<PlacedNote>> phrases;  // none empty
  std::size_t syllables = 0;                     // that became a note
  std::size_t freestyle = 0;                     // of them, with no melody note under them
};

// How syllables are put on notes.
struct PlacementRules {
  std::uint64_t tolerance = 0;  // a note starting this near a syllable is its note
  // How long a syllable with no note under it lasts, at most, before the next.
  std::uint64_t freestyleHold = 0;
};

// Puts `phrases` on `melody` (one voice: by start, none overlapping; empty:
// every syllable free). A syllable's note starts at its tick, with the key
// of the melody note starting within the tolerance of it (one that still
// sounds there otherwise), and lasts until that note ends or the next
// syllable starts, whichever is first. The melody notes that follow it
// without a rest, starting before the next syllable, each continue it as a
// note of text "~". A syllable with no note under it is a freestyle note
// of the key sung before it. A syllable of blanks alone (or of nothing)
// joins the one before it, and so does one on the same tick (a blank
// between the two where it starts a phrase: no two notes share a beat, so
// the phrase then starts with the syllable after it); a phrase left without
// a note is dropped.
Placement PlaceSyllables(const SungPhrases& phrases, const std::vector<SungNote>& melody,
                         const PlacementRules& rules);

}  // namespace lyraskein
