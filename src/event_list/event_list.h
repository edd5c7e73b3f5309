// Reading the exported event list: which events are kept, and the list of them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/input.h"
#include "table/events.h"

namespace lyraskein {

// The kind texts of field 5, as Shift_JIS bytes.
inline constexpr std::string_view kKindTimeSignature =
    "\x94\x8F\x8E\x71\x8B\x4C\x8D\x86";                             // 拍子記号
inline constexpr std::string_view kKindLyric = "\x89\xCC\x8E\x8C";  // 歌詞
inline constexpr std::string_view kKindText = "\xC3\xB7\xBD\xC4";   // ﾃｷｽﾄ

// The input as the reader sees it: everything before the first 1A byte.
std::string_view VisibleInput(std::string_view input);

// First pass: true when some line holds TAB, "歌詞", TAB anywhere in it.
bool DetectLyricMode(std::string_view input);
bool DetectLyricMode(InputStream& input);

// What reading a run of lines found.
struct LinesRead {
  std::int32_t lastMeasure = 0;  // of the last retained line
  bool retainedAny = false;
  bool endOfFile = false;  // a 1A ended them: no later line counts
  // In the song's own lines: the mark the last syllable ended with, which
  // the next one read starts with.
  LineBreak passed = LineBreak::kNone;
};

// Second pass over `lines`, the input or whole lines of it from a line
// start on (at `offset` in the input): keeps time signatures and, by
// `lyricMode`, either the lyric or the text events, handing each to `sink`
// as it is read; a conversion never holds them all at once. Values go
// through the value rule; with `karaokeLayout`, they are read as karaoke
// syllables (ReadKaraokeSyllable), the first starting with `carried`, the
// mark the lines before passed on. Stops the run for a measure that is no
// number, pointing at its line.
LinesRead ReadEventLines(std::string_view lines, bool lyricMode, bool karaokeLayout,
                         EventSink& sink, std::int64_t offset = 0,
                         LineBreak carried = LineBreak::kNone);

// ReadEventLines on the whole input: returns the measure of the last
// retained line; stops the run when nothing is retained. From a stream,
// every view the sink is handed lasts only until Add returns.
std::int32_t ReadEvents(std::string_view input, bool lyricMode, bool karaokeLayout,
                        EventSink& sink);
std::int32_t ReadEvents(InputStream& input, bool lyricMode, bool karaokeLayout, EventSink& sink);

}  // namespace lyraskein
