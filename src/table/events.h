// The words every reader hands over and the table and the writers take:
// the events, where a syllable starts on the screen, the sinks they go to,
// and the rules every reader applies to a syllable.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/stop.h"

namespace lyraskein {

enum class EventKind : std::uint8_t { kTimeSignature, kLyric, kText };

// Where a syllable starts on the screen, in the song's own line layout: on
// the line it follows, on a new line, or on a new line after an empty one.
enum class LineBreak : std::uint8_t { kNone, kLine, kVerse };

// Which of a song's own marks came off a karaoke syllable's text, for
// --info to count: neither shows, so the words differ from the file's bytes.
struct TakenMarks {
  bool lineAtEnd = false;      // a line mark at its end, passed to the next syllable
  bool joiningHyphen = false;  // a hyphen that joins it to the next
};

// One retained event. The texts are views that last as long as the reader
// says: into the input held whole, or, for a stream or a MIDI file's
// numbers, only until the sink's Add returns.
struct EventEntry {
  std::string_view measure;  // decimal text: an event list's bytes 1-5 of the position field
  std::string_view beat;     // decimal text: an event list's bytes 7-8 of the position field
  EventKind kind;
  std::string_view value;                    // after the value rule; may be empty
  LineBreak breakBefore = LineBreak::kNone;  // karaoke layout only; the marker is gone from value
  std::int64_t tick = -1;  // a MIDI file's: where in the song, in its ticks; -1 for none
  // An event list's: where its position field starts, in bytes from the
  // input's start, for a stop to point at; kNoOffset for a MIDI file's.
  std::int64_t offset = kNoOffset;
  TakenMarks marks = {};  // karaoke layout only
};

// Receives the retained events one at a time, in input order.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Add(const EventEntry& entry) = 0;
};

// An EventSink that can also be made to forget what it was handed. The MIDI
// reader hands over the words of one track before it learns whether they
// are the song's (holding them instead would hold a streamed song whole);
// the event list reader never needs to take any back.
class RestartableEventSink : public EventSink {
 public:
  // Forgets every entry added so far.
  virtual void Restart() = 0;
};

// The stop for an input that holds no event to convert: the no-lyrics
// message, status 1. Every reader ends a run this way.
[[noreturn]] void StopForNoEvents();

// A value this long is taken for something other than a syllable (a title,
// a notice).
inline constexpr std::size_t kLongestValue = 29;

// The value rule: a value starting with "@" or "^" (player commands) or of
// 30 bytes or more (a title, a notice) is no syllable, and reads as empty.
std::string_view ApplyValueRule(std::string_view value);

// In the song's own line layout a beat text holds a mark before a syllable
// that starts a new line or a new verse: line-end bytes, which no text can
// hold (they end an event-list line, and MIDI texts lose their control bytes).
inline constexpr char kLineMark = '\n';
inline constexpr char kVerseMark = '\r';
inline constexpr std::string_view kLineMarks = "\n\r";

// A karaoke syllable of an XF file may hold readings to show above their
// kanji: kReadingBase, the kanji, kReadingText, the reading (without its
// blanks), kReadingEnd. Control bytes again, which no text holds; the plain
// script never gets them.
inline constexpr char kReadingBase = '\x1C';
inline constexpr char kReadingText = '\x1D';
inline constexpr char kReadingEnd = '\x1E';

// Whether `text` holds a mark: a plain loop over a text of a few bytes,
// where find_first_of(kLineMarks) calls memchr once for each of its bytes.
inline bool HasLineMark(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return c == kLineMark || c == kVerseMark; });
}

}  // namespace lyraskein
