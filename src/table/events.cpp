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

LineBreak TakeLineMark(std::string_view& value) {
  if (value.empty()) return LineBreak::kNone;
  switch (value[0]) {
    case '/':
      value.remove_prefix(1);
      return LineBreak::kLine;
    case '\\':
    case '<':
      value.remove_prefix(1);
      return LineBreak::kVerse;
    default:
      return LineBreak::kNone;
  }
}

void StopForNoEvents() { FatalStop(Fatal::kNoLyrics); }

}  // namespace lyraskein
