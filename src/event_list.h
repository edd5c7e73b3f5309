// Reading the exported event list: which events are kept, and the list of them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace lyraskein {

enum class EventKind : std::uint8_t { kTimeSignature, kLyric, kText };

// One retained event. The texts are views into the input buffer, which
// outlives the list.
struct EventEntry {
  std::string_view measure;  // bytes 1-5 of the position field
  std::string_view beat;     // bytes 7-8 of the position field
  EventKind kind;
  std::string_view value;    // after the value rule; may be empty
};

using EventList = std::vector<EventEntry>;

// The kind texts of field 5, as Shift_JIS bytes.
inline constexpr std::string_view kKindTimeSignature = "\x94\x8F\x8E\x71\x8B\x4C\x8D\x86";  // 拍子記号
inline constexpr std::string_view kKindLyric = "\x89\xCC\x8E\x8C";                          // 歌詞
inline constexpr std::string_view kKindText = "\xC3\xB7\xBD\xC4";                           // ﾃｷｽﾄ

// The input as the reader sees it: everything before the first 1A byte.
std::string_view VisibleInput(std::string_view input);

// Calls `visit(line)` for every line of `input`; lines end at LF, CR LF or a
// lone CR, and the line end is not part of the line.
template <typename Visit>
void ForEachLine(std::string_view input, Visit visit) {
  const char* p = input.data();
  const char* end = p + input.size();
  while (p < end) {
    const char* start = p;
    while (p < end && *p != '\n' && *p != '\r') ++p;
    visit(std::string_view(start, static_cast<std::size_t>(p - start)));
    if (p < end && *p == '\r') ++p;
    else if (p < end) { ++p; continue; }
    if (p < end && *p == '\n') ++p;
  }
}

// First pass: true when some line holds TAB, "歌詞", TAB anywhere in it.
bool DetectLyricMode(std::string_view input);

// Receives the retained events one at a time, in input order.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Add(const EventEntry& entry) = 0;
};

// Second pass: keeps time signatures and, by `lyricMode`, either the lyric or
// the text events, handing each to `sink` as it is read; a conversion never
// holds them all at once. A value starting with "@" or "^" (player commands)
// or of 30 bytes or more is emptied. Returns the measure of the last retained
// line; stops the run when nothing is retained.
std::int32_t ReadEvents(std::string_view input, bool lyricMode, EventSink& sink);

struct ReadResult {
  EventList events;
  std::int32_t measureCount = 0;  // the measure of the last retained line
};

// The same pass, collecting the events into a list.
ReadResult ReadEvents(std::string_view input, bool lyricMode);

}  // namespace lyraskein
