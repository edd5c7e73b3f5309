// Reading the exported event list: which events are kept, and the list of them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "shared.h"

namespace lyraskein {

enum class EventKind : std::uint8_t { kTimeSignature, kLyric, kText };

// Where a syllable starts on the screen, in the song's own line layout: on
// the line it follows, on a new line, or on a new line after an empty one.
enum class LineBreak : std::uint8_t { kNone, kLine, kVerse };

// One retained event. The texts are views that last as long as the reader
// says: into the input held whole, or, for a stream or a MIDI file's
// numbers, only until the sink's Add returns.
struct EventEntry {
  std::string_view measure;  // decimal text: an event list's bytes 1-5 of the position field
  std::string_view beat;     // decimal text: an event list's bytes 7-8 of the position field
  EventKind kind;
  std::string_view value;    // after the value rule; may be empty
  LineBreak breakBefore = LineBreak::kNone;  // karaoke layout only; the marker is gone from value
  std::int64_t tick = -1;  // a MIDI file's: where in the song, in its ticks; -1 for none
};

// The kind texts of field 5, as Shift_JIS bytes.
inline constexpr std::string_view kKindTimeSignature = "\x94\x8F\x8E\x71\x8B\x4C\x8D\x86";  // 拍子記号
inline constexpr std::string_view kKindLyric = "\x89\xCC\x8E\x8C";                          // 歌詞
inline constexpr std::string_view kKindText = "\xC3\xB7\xBD\xC4";                           // ﾃｷｽﾄ

// The input as the reader sees it: everything before the first 1A byte.
std::string_view VisibleInput(std::string_view input);

// First pass: true when some line holds TAB, "歌詞", TAB anywhere in it.
bool DetectLyricMode(std::string_view input);
bool DetectLyricMode(InputStream& input);

// Receives the retained events one at a time, in input order.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Add(const EventEntry& entry) = 0;
};

// The stop for an input that holds no event to convert: the no-lyrics
// message, status 1. Every reader ends a run this way.
[[noreturn]] void StopForNoEvents();

// The value rule: a value starting with "@" or "^" (player commands) or of
// 30 bytes or more (a title, a notice) is no syllable, and reads as empty.
std::string_view ApplyValueRule(std::string_view value);

// The mark a karaoke syllable may open with, taken off `value`: "/" starts a
// new line, "\" or "<" a new verse.
LineBreak TakeLineMark(std::string_view& value);

// What reading a run of lines found.
struct LinesRead {
  std::int32_t lastMeasure = 0;  // of the last retained line
  bool retainedAny = false;
  bool endOfFile = false;        // a 1A ended them: no later line counts
};

// Second pass over `lines`, the input or whole lines of it from a line
// start on: keeps time signatures and, by `lyricMode`, either the lyric or
// the text events, handing each to `sink` as it is read; a conversion never
// holds them all at once. Values go through the value rule; with
// `karaokeLayout`, a syllable's line mark is taken off first.
LinesRead ReadEventLines(std::string_view lines, bool lyricMode, bool karaokeLayout,
                         EventSink& sink);

// ReadEventLines on the whole input: returns the measure of the last
// retained line; stops the run when nothing is retained. From a stream,
// every view the sink is handed lasts only until Add returns.
std::int32_t ReadEvents(std::string_view input, bool lyricMode, bool karaokeLayout,
                        EventSink& sink);
std::int32_t ReadEvents(InputStream& input, bool lyricMode, bool karaokeLayout, EventSink& sink);

}  // namespace lyraskein
