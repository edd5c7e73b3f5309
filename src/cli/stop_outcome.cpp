#include "cli/stop_outcome.h"

#include <cstdint>
#include <new>

#include "cli/messages.h"

namespace lyraskein {

namespace {

constexpr std::string_view kSeeHelp = "; see lyraskein --help";

// The unexpected failure's report, naming the input, and its line where the
// stop points into an event list. A failure of the system names its own file.
std::string FailureReport(const RunStop& stop, const std::string& inputPath, std::int64_t line) {
  std::string report;
  if (stop.failure == Failure::kInvalidMidiFile) {
    report = inputPath + ": ";
  } else if (line > 0) {
    report = inputPath + ":" + std::to_string(line) + ": ";
  }
  return report.append(FailureWords(stop.failure)).append(": ").append(stop.message);
}

// A reader knows why there is nothing to convert, or why its part of the
// command line is wrong (a --track the song lacks), but not the song's name.
std::string FatalReport(const RunStop& stop, const std::string& inputPath) {
  switch (stop.fatal) {
    case Fatal::kNoLyrics:
      if (stop.message.empty()) {
        return inputPath + ": nothing to convert: no lyric, text or time-signature event";
      }
      return inputPath + ": " + stop.message;
    case Fatal::kUsage: {
      // Every wrong command line says where the right one is told.
      if (stop.message.empty()) return {};
      const std::string why = std::string(stop.message).append(kSeeHelp);
      return inputPath.empty() ? why : inputPath + ": " + why;
    }
    case Fatal::kWriteError:
      break;
  }
  return stop.message;  // names the script
}

SongEnd SongEndOf(const RunStop& stop) {
  if (stop.kind == RunStop::Kind::kUnexpected) {
    return stop.failure == Failure::kCannotWriteOutput ? SongEnd::kNotWritten : SongEnd::kDamaged;
  }
  switch (stop.fatal) {
    case Fatal::kNoLyrics:
      return SongEnd::kNoWords;
    case Fatal::kWriteError:
      return SongEnd::kNotWritten;
    case Fatal::kUsage:
      break;
  }
  return SongEnd::kDamaged;
}

}  // namespace

StopOutcome OutcomeOf(const RunStop& stop, const std::string& inputPath, std::int64_t line) {
  StopOutcome outcome;
  outcome.songEnd = SongEndOf(stop);
  if (stop.kind == RunStop::Kind::kUnexpected) {
    outcome.status = kExitUnexpected;
    outcome.report = FailureReport(stop, inputPath, line);
  } else {
    outcome.status = kExitFatal;
    outcome.report = FatalReport(stop, inputPath);
    outcome.message = stop.fatal;
  }
  return outcome;
}

StopOutcome CaughtOutcome(const std::string& inputPath) {
  try {
    throw;
  } catch (const StopInLine& located) {
    return OutcomeOf(located.stop, inputPath, located.line);
  } catch (const RunStop& stop) {
    return OutcomeOf(stop, inputPath);
  } catch (const std::bad_alloc&) {
    return StopOutcome{kExitUnexpected, SongEnd::kDamaged, "out of memory: the input is too large",
                       std::nullopt};
  } catch (const std::exception& error) {
    return StopOutcome{kExitUnexpected, SongEnd::kDamaged,
                       "internal error: " + std::string(error.what()), std::nullopt};
  }
}

}  // namespace lyraskein
