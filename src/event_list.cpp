#include "event_list.h"

#include <algorithm>
#include <functional>

#include "shared.h"
#include "tabbed_lines.h"

namespace lyraskein {

namespace {

constexpr std::size_t kLongestValue = 29;

bool Retained(std::string_view kind, bool lyricMode, EventKind& eventKind) {
  if (kind == kKindTimeSignature) {
    eventKind = EventKind::kTimeSignature;
    return true;
  }
  if (lyricMode && kind == kKindLyric) {
    eventKind = EventKind::kLyric;
    return true;
  }
  if (!lyricMode && kind == kKindText) {
    eventKind = EventKind::kText;
    return true;
  }
  return false;
}

}  // namespace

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

std::string_view VisibleInput(std::string_view input) {
  return input.substr(0, input.find(kEndOfFile));
}

void StopForNoEvents() { FatalStop(Fatal::kNoLyrics); }

bool DetectLyricMode(std::string_view input) {
  // The marker holds no line-end byte, so searching the whole text finds
  // exactly the lines that contain it. Boyer-Moore-Horspool looks at about one
  // byte in six here, where a search led by the frequent TAB would stop at
  // every field of a text-mode file.
  static constexpr std::string_view kMarker = "\t\x89\xCC\x8E\x8C\t";
  const std::boyer_moore_horspool_searcher searcher(kMarker.begin(), kMarker.end());
  const auto found = std::search(input.begin(), input.end(), searcher);
  // The marker holds no 1A, so it lies before the end of the input exactly
  // when no 1A comes before it: in a song with lyrics, a look at its first
  // lines rather than at the whole file.
  return found != input.end() && std::find(input.begin(), found, '\x1A') == found;
}

std::int32_t ReadEvents(std::string_view input, bool lyricMode, bool karaokeLayout,
                        EventSink& sink) {
  std::int32_t measureCount = 0;
  bool retainedAny = false;
  ForEachTabbedLine(input, [&](const TabbedLine& line) {
    EventKind eventKind;
    if (!Retained(line.Field(5), lyricMode, eventKind)) return;
    std::string_view position = line.Field(4);
    std::string_view value = line.Field(7);
    // The mark goes first: "/@x" must not leave a command for the player.
    LineBreak breakBefore = LineBreak::kNone;
    if (karaokeLayout && eventKind != EventKind::kTimeSignature) breakBefore = TakeLineMark(value);
    value = ApplyValueRule(value);
    std::string_view measure = Slice(position, 1, 5);
    measureCount = ParseInteger(measure);
    retainedAny = true;
    sink.Add(EventEntry{measure, Slice(position, 7, 2), eventKind, value, breakBefore});
  });
  if (!retainedAny) StopForNoEvents();
  return measureCount;
}

}  // namespace lyraskein
