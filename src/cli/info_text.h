// What --info prints of a song.
#pragma once

#include <string>

#include "song/song.h"

namespace lyraskein {

// What the song at `path` holds and which words a conversion takes, in
// English, one fact a line, then a MIDI file's tracks as a table.
std::string InfoText(const std::string& path, const SongSummary& song);

}  // namespace lyraskein
