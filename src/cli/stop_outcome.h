// What a stop comes to: the exit status, the line on standard error, the
// fixed message, and how a song among many ended. The one-file form and the
// collection run both take it from here, so a song fails in the same words
// in either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/stop.h"
#include "cli/collection_run.h"

namespace lyraskein {

struct StopOutcome {
  int status = kExitUnexpected;  // the one-file form's exit status
  SongEnd songEnd = SongEnd::kDamaged;
  // The line without the program's name; empty for none (a wrong command
  // line with nothing to add to the usage text).
  std::string report;
  // A fatal stop's fixed message, shown on the console besides the report.
  std::optional<Fatal> message;
};

// A stop that points into an input held whole, with the line (from 1) it
// points at: counted where the input is held, so that no caller keeps the
// input past the catch.
struct StopInLine {
  RunStop stop;
  std::int64_t line = 0;
};

// The outcome of `stop`. `inputPath` is the song being read when it came,
// empty while the command line is read; `line` the line of an event list at
// fault, 0 for none.
StopOutcome OutcomeOf(const RunStop& stop, const std::string& inputPath, std::int64_t line = 0);

// The outcome of the exception being handled: a RunStop or StopInLine as
// above, running out of memory, or another std::exception (an internal
// error); any other exception goes on. REQUIRES: called inside a catch block.
StopOutcome CaughtOutcome(const std::string& inputPath);

}  // namespace lyraskein
