// The program's entry: command line, the phases of a conversion in their
// order, and the one place where every failure becomes output and a status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "event_list.h"
#include "measure_table.h"
#include "platform.h"

namespace lyraskein {

struct RunSettings {
  std::string inputPath;
  std::string outputPath;  // empty: standard output
  bool NoHyphen = false;   // keeps its established spelling, as LyricMode below
  bool karaokeLayout = false;  // the song's own lines: always for MIDI files
};

// What the phases hand on to each other during one run.
struct RunContext {
  RunSettings settings;
  InputBuffer input;
  TextArena texts;  // texts the readers make, viewed by the table
  bool LyricMode = false;
  std::int32_t MeasureCount = 0;
  MeasureTable table;
  std::int64_t MaxLyricWidth = 0;
};

// The two usage lines, Shift_JIS, each ended by CR LF.
std::string UsageText();

// Validates the arguments (without the program name); a bad command line
// makes the fatal stop with the usage text.
RunSettings ParseCommandLine(const std::vector<std::string>& args, Platform& platform);

// Phases 2 to 5 over an input already in memory: everything up to the point
// where the script can be written.
void PrepareConversion(RunContext& run);

// The whole conversion in memory, as the command line runs it: returns the
// script, or throws RunStop exactly as a run would end.
std::string ConvertEventList(std::string_view input, bool noHyphen, bool karaokeLayout = false);

// Runs the program and returns its exit status; all console output goes
// through `platform`.
int RunLyraskein(const std::vector<std::string>& args, Platform& platform);

}  // namespace lyraskein
