// What the values of the conversion's switches mean. Each stops with
// Fatal::kUsage on a value it cannot take, the report naming the switch as
// the user gave it and what it takes.
#pragma once

#include <cstddef>
#include <string>

#include "base/encoding.h"
#include "song/song.h"

namespace lyraskein {

// A valued switch as the user gave it.
struct GivenValue {
  std::string name;  // the switch as written, before its value
  std::string value;
  std::string shown;  // its argument, or its two
};

// The set --from names: any the words may come in (not ASCII).
Encoding WordsEncodingValue(const GivenValue& given);

// The set --to names: one a player shows (UTF-8, Shift_JIS or ASCII).
Encoding ScriptEncodingValue(const GivenValue& given);

// The two colours of "--colors=WAITING,SUNG": each 0 or 30 to 37, the two
// different.
KaraokeColors ColorsValue(const GivenValue& given);

// The number after --track: a whole number from 1.
std::size_t TrackValue(const GivenValue& given);

// The format --format names: wrd, lrc, ass or ultrastar, in any letter case.
OutputFormat FormatValue(const GivenValue& given);

// The melody after --melody: a track N from 1, or N:C for its channel C (1
// to 16).
MelodyPick MelodyValue(const GivenValue& given);

}  // namespace lyraskein
