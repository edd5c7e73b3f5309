// What --info prints of a song.
#pragma once

#include <string>

#include "cli/terminal_text.h"
#include "song/song.h"

namespace lyraskein {

// What the song at `path` holds and which words a conversion takes, in
// English, one fact a line, then a MIDI file's tracks as a table. The
// song's own texts (its title, its tracks' names) are decoded by `shown`
// from the set the lines give: a track's own where it has words in one, else
// the song's words', else the set the text itself looks to be in.
std::string InfoText(const std::string& path, const SongSummary& song, TerminalText& shown);

}  // namespace lyraskein
