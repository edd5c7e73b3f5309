// How a run ends when it does not end normally, and its exit statuses.
#pragma once

#include <string>
#include <string_view>

namespace lyraskein {

// The expected ways a run can fail, each with a fixed message of its own.
// The messages and their encoding belong to run control; a phase only names
// which one it ends with.
enum class Fatal {
  kUsage,       // a wrong command line, or an input that is no existing file
  kNoLyrics,    // nothing to convert in the input
  kWriteError,  // the output can't be created
};

// How a run ends when it does not end normally. Every failure, expected or
// not, is thrown as a RunStop and turned into console output and an exit
// status in exactly one place (RunLyraskein).
struct RunStop {
  enum class Kind {
    kFatal,       // expected: a fixed message (or the usage text), status 1
    kUnexpected,  // anything else: a report on stderr, status 217
  };
  Kind kind = Kind::kUnexpected;
  Fatal fatal = Fatal::kUsage;  // kFatal: which message
  std::string failureKind;      // kUnexpected: what went wrong, e.g. "invalid number"
  std::string message;          // kUnexpected: the details; kFatal: what the user is told
                                // besides the fixed message (may be empty)
  // The text at fault, when the stop can point at it; run control gives its
  // line when it lies in the input. A view only: valid as long as what it
  // points into, and never read, only compared with the input's bounds.
  std::string_view offending;
};

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFatal = 1;
inline constexpr int kExitUnexpected = 217;

// Expected failure: run control prints the message `which` names (and
// `detail`, when given) and the run ends with status 1.
[[noreturn]] void FatalStop(Fatal which, std::string detail = {});

// Unexpected failure: a report on stderr, the run ends with status 217.
// `offending` is the text at fault, when known (see RunStop::offending).
[[noreturn]] void UnexpectedFailure(std::string failureKind, std::string message,
                                    std::string_view offending = {});

}  // namespace lyraskein
