#include "table/events.h"

#include "base/stop.h"

namespace lyraskein {

// A player would read a text line starting with "@" or "^" as a command,
// and a value this long is taken for something other than a syllable.
std::string_view ApplyValueRule(std::string_view value) {
  if (!value.empty() && (value[0] == '@' || value[0] == '^')) return {};
  if (value.size() > kLongestValue) return {};
  return value;
}

void StopForNoEvents() { FatalStop(Fatal::kNoLyrics); }

}  // namespace lyraskein
