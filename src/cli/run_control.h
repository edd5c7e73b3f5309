// The program's entry: command line, the phases of a conversion in their
// order, and the console where every failure is shown (what each comes to
// is stop_outcome's).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/collection_run.h"
#include "cli/command_line.h"
#include "song/song.h"
#include "system/platform.h"

namespace lyraskein {

// Converts the song `settings.inputPath` into `settings.outputPath` as the
// one-file form does, for a run over many; every failure becomes the
// outcome, none ends the run.
SongOutcome ConvertSong(const RunSettings& settings, Platform& platform);

// The run over a collection (args[0] is --all); returns its exit status.
int RunCollection(const std::vector<std::string>& args, Platform& platform);

// Runs the program and returns its exit status; all console output goes
// through `platform`.
int RunLyraskein(const std::vector<std::string>& args, Platform& platform);

}  // namespace lyraskein
