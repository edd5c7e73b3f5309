// The command line: the one-file form, --info, and the switches a
// collection's songs are converted with. Which switches there are, and how
// each is spelled, is the table of cli/switches.h.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/collection_run.h"
#include "song/song.h"
#include "system/platform.h"

namespace lyraskein {

struct RunSettings {
  enum class Action { kConvert, kShowHelp, kShowVersion, kShowInfo };
  Action action = Action::kConvert;
  std::string inputPath;
  std::string outputPath;  // empty: standard output
  ReadOptions read;
  ScriptOptions script;
  std::optional<Encoding> to;  // the script's; the words' own when not given
  bool colorsGiven = false;    // --colors: for a karaoke display only
  bool formatGiven = false;    // --format: else the output's extension says
};

// --help, -h or --version anywhere among `args`: the first of them.
std::optional<RunSettings::Action> HelpOrVersionAsked(const std::vector<std::string>& args);

// Whether `args` (without the program name) is the collection's form,
// `lyraskein --all PATH...`.
bool IsCollectionCommandLine(const std::vector<std::string>& args);

// Validates the arguments (without the program name). --help, -h or
// --version anywhere is that action and nothing else. A bad command line
// (an output's name that begins with "-" among them), or an input that is
// no existing file, makes the fatal stop Fatal::kUsage, its detail saying
// what was wrong. A valued switch takes "--NAME=VALUE" or "--NAME VALUE".
RunSettings ParseCommandLine(const std::vector<std::string>& args, PlatformFolders& platform);

// Sets the conversion's switches in `settings` from `args` (those after the
// input and the output): each at most once, in any order, and a lone empty
// one standing for none. Anything else is a wrong command line (Fatal::kUsage).
void TakeSwitches(std::span<const std::string> args, RunSettings& settings,
                  bool loneEmptyAllowed = true);

// `lyraskein --all PATH... [switches]`: the collection's options and the
// switches every song is converted with. Stops as ParseCommandLine does.
struct CollectionSettings {
  CollectionOptions options;
  RunSettings each;
};
CollectionSettings ParseCollectionCommandLine(const std::vector<std::string>& args,
                                              PlatformFolders& platform);

}  // namespace lyraskein
