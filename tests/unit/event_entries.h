// Events as a reader hands them over, built from their fields, for the
// tests of the table and of the writers that read it.
#pragma once

#include <cstdint>
#include <string_view>

#include "table/events.h"

namespace lyraskein::event_entries {

inline EventEntry Signature(std::string_view measure, std::string_view value) {
  return EventEntry{measure, "01", EventKind::kTimeSignature, value};
}

// A syllable; in the karaoke layout, with the line break before it, and
// from a MIDI file, with the tick it is sung on.
inline EventEntry Lyric(std::string_view measure, std::string_view beat, std::string_view value,
                        LineBreak breakBefore = LineBreak::kNone, std::int64_t tick = -1) {
  return EventEntry{measure, beat, EventKind::kLyric, value, breakBefore, tick};
}

}  // namespace lyraskein::event_entries
