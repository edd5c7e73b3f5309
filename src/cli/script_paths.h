// Where a script goes when the command line does not say, and which format
// an output's name asks for.
#pragma once

#include <string>

#include "song/song.h"

namespace lyraskein {

// The script's path for a run given only its input: the input's name with
// its extension (if any) replaced by the format's (".wrd", ".lrc" or
// ".ass"), in the input's folder; an UltraStar song's NAME.txt in a folder
// NAME of its own there.
std::string ScriptPathBeside(const std::string& inputPath,
                             OutputFormat format = OutputFormat::kWrd);

// The format an output's name asks for: ".lrc" LRC, ".ass" ASS, in any
// letter case; anything else (standard output too) a WRD script.
OutputFormat FormatOfOutput(const std::string& outputPath);

}  // namespace lyraskein
