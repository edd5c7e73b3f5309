// Reading an UTAU sequence (.ust): INI-like text of a [#SETTING] section and
// one [#nnnn] section a note, each note's lyric, length (480 ticks a quarter
// note) and pitch, and the tempo, handed to an EventSink as the other readers
// hand their words, so that the table and the writers never learn of UTAU.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/encoding.h"
#include "table/events.h"
#include "table/sequence_notes.h"

namespace lyraskein {

// UTAU's time scale, fixed: a quarter note is 480 ticks.
inline constexpr std::uint16_t kUstTicksPerQuarter = 480;

// True when `input` is an UTAU sequence: its first line that is not blank
// (after a byte order mark) is "[#VERSION]" or "[#SETTING]", and a
// "[#SETTING]" line comes before the first note.
bool IsUstFile(std::string_view input);

// A tempo from `tick` on, as the MIDI reader's tempo map takes it.
struct UstTempo {
  std::uint64_t tick = 0;
  std::uint32_t microsPerQuarter = 500'000;
};

// What a reading learns beside the words.
struct UstSong {
  // Shift_JIS, or UTF-8 where a "Charset=UTF-8" line (any letter case) or a
  // byte order mark says so.
  Encoding encoding = Encoding::kShiftJis;
  std::string name;  // [#SETTING] ProjectName=, as bytes; empty for none
  std::vector<UstTempo> tempos;
  VocalSequence sequence;
  std::uint64_t lastTick = 0;  // where the last note ends
};

// Hands each note that starts a syllable to `sink` as a lyric at its tick
// (a rest before it starting a line or a verse, BreakAfterRest), in 4/4
// throughout, and returns the measure of the last entry. Fills `song`.
// Ends the run with FatalStop(Fatal::kNoLyrics, why) for a sequence without
// a syllable, and with UnexpectedFailure("invalid UST file", why, the line)
// for a length, note number or tempo that is no number. Entries' values are
// views into `input`; their positions last only until Add returns.
std::int32_t ReadUstSong(std::string_view input, EventSink& sink, UstSong& song);

// What an UTAU lyric is on a display.
struct UstLyric {
  enum class Kind { kSyllable, kHeld, kRest };
  Kind kind = Kind::kSyllable;
  std::string_view text;  // of a syllable: what is shown, a view of the lyric
};

// The lyric as a display shows it, in `set`: without a leading "?", the
// vowel and blank a VCV lyric opens with ("a か" shows "か", "- さ" "さ"),
// or a tone suffix ("おF4" shows "お"). "R", "r" and nothing (also after a
// VCV opening: "a R") are rests; "+", "+~", "+*", "-" and "ー" alone hold
// the note before.
UstLyric ShownUstLyric(std::string_view lyric, Encoding set);

// A tempo as UTAU writes it, beats a minute, with "." or "," before its
// decimals, as microseconds a quarter note (rounded). False for no tempo.
bool TryUstTempo(std::string_view text, std::uint32_t& microsPerQuarter);

}  // namespace lyraskein
