// How a run ends when it does not end normally, and its exit statuses.
#pragma once

#include <cstdint>
#include <string>

namespace lyraskein {

// The expected ways a run can fail, each with a fixed message of its own.
// The messages and their encoding belong to run control; a phase only names
// which one it ends with.
enum class Fatal {
  kUsage,       // a wrong command line, or an input that is no existing file
  kNoLyrics,    // nothing to convert in the input
  kWriteError,  // the output can't be created
};

// The unexpected ways a run can fail: a fault in the input or the system
// that no user mistake explains. Run control gives each its words; a phase
// names which one it ends with, and says the details.
enum class Failure {
  kInvalidNumber,         // a position or a meter that is no number
  kInvalidMidiFile,       // a MIDI file whose meaning is not clear
  kInvalidUstFile,        // an UTAU sequence's number that is none
  kInvalidTimeSignature,  // a time signature too long to hold
  kMeasureOutOfRange,     // a measure the table has no place for
  kBeatOutOfRange,        // a beat before the first
  kNumeratorOutOfRange,   // more beats than a measure can have
  kDivisionByZero,        // a meter of zero beats' length
  kCannotReadInput,       // the system could not read the song
  kCannotWriteOutput,     // the system could not write the script whole
  kCannotConvert,         // the system converts no text between two sets
};

// The offset of a stop that points at no byte of the input.
inline constexpr std::int64_t kNoOffset = -1;

// How a run ends when it does not end normally. Every failure, expected or
// not, is thrown as a RunStop and turned into console output and an exit
// status in exactly one place (RunLyraskein).
struct RunStop {
  enum class Kind {
    kFatal,       // expected: a fixed message (or the usage text), status 1
    kUnexpected,  // anything else: a report on stderr, status 217
  };
  Kind kind = Kind::kUnexpected;
  Fatal fatal = Fatal::kUsage;                // kFatal: which message
  Failure failure = Failure::kInvalidNumber;  // kUnexpected: what went wrong
  std::string message;  // kUnexpected: the details; kFatal: what the user is told
                        // besides the fixed message (may be empty)
  // Where the fault lies, in bytes from the input's start, when the stop can
  // point at it (run control gives its line); kNoOffset otherwise.
  std::int64_t offset = kNoOffset;
};

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFatal = 1;
inline constexpr int kExitUnexpected = 217;

// Expected failure: run control prints the message `which` names (and
// `detail`, when given) and the run ends with status 1.
[[noreturn]] void FatalStop(Fatal which, std::string detail = {});

// Unexpected failure: a report on stderr, the run ends with status 217.
// `offset` is where the fault lies, when known (see RunStop::offset).
[[noreturn]] void UnexpectedFailure(Failure failure, std::string message,
                                    std::int64_t offset = kNoOffset);

}  // namespace lyraskein
