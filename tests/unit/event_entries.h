// Events as a reader hands them over, built from their fields, for the
// tests of the table and of the writers that read it.
#pragma once

#include <string_view>

#include "table/events.h"

namespace lyraskein::event_entries {

inline EventEntry Signature(std::string_view measure, std::string_view value) {
  return EventEntry{measure, "01", EventKind::kTimeSignature, value};
}

inline EventEntry Lyric(std::string_view measure, std::string_view beat, std::string_view value) {
  return EventEntry{measure, beat, EventKind::kLyric, value};
}

}  // namespace lyraskein::event_entries
