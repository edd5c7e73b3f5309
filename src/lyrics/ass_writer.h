// Writing an ASS subtitle file for karaoke video: two lines on screen in
// turn, as TV karaoke shows them, each shown ahead and wiped in the sung
// colour syllable by syllable ({\kf} tags).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/script_sink.h"
#include "lyrics/lrc_writer.h"
#include "lyrics/timed_lines.h"
#include "writer/karaoke_writer.h"

namespace lyraskein {

// A line is shown this long before its first syllable, or from when the
// line before it on its row ends, where that is later: never less than a
// second ahead unless that line is still being sung then.
inline constexpr Centiseconds kLead = 300;

// "h:mm:ss.cc".
std::string AssTime(Centiseconds time);

// "&H00BBGGRR" for a display colour (0, the terminal's own, shows white).
std::string AssColour(std::int32_t color);

// The text of a Dialogue line shown from `shownFrom`: a {\k} for the wait
// up to its first syllable, then each syllable after the {\kf} of its
// duration, so that the durations summed from `shownFrom` reach each
// syllable exactly at its start.
// REQUIRES: shownFrom <= the line's first start.
std::string AssKaraokeText(const TimedLine& line, Centiseconds shownFrom);

// The header, the styles in `colors` and a Dialogue for every line `lines` gives.
void WriteAss(const LyricsHeader& header, const KaraokeColors& colors, TimedLines& lines,
              ScriptSink& sink);

}  // namespace lyraskein
