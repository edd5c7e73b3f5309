// Writing Enhanced LRC: a music player's word-timed lyrics, a display line
// a line, each syllable after the time it is sung.
#pragma once

#include <string>
#include <string_view>

#include "base/script_sink.h"
#include "lyrics/timed_lines.h"

namespace lyraskein {

// What the header tags name; an empty field's tag is left out. The texts
// are UTF-8.
struct LyricsHeader {
  std::string_view title;
  std::string_view singer;
  Centiseconds length = 0;  // of the song
  std::string_view maker;   // "lyraskein VERSION"
};

// "mm:ss.xx", the minutes in two digits or as many as they take.
std::string LrcTime(Centiseconds time);

// One line: "[start]<start>syllable<start>syllable...<end>".
std::string LrcLine(const TimedLine& line);

// The header and every line `lines` gives, into `sink`.
void WriteLrc(const LyricsHeader& header, TimedLines& lines, ScriptSink& sink);

}  // namespace lyraskein
