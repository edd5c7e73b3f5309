#include "base/stop.h"

#include <utility>

namespace lyraskein {

void FatalStop(Fatal which, std::string detail) {
  throw RunStop{RunStop::Kind::kFatal, which, {}, std::move(detail), {}};
}

void UnexpectedFailure(std::string failureKind, std::string message, std::string_view offending) {
  throw RunStop{RunStop::Kind::kUnexpected, Fatal::kUsage, std::move(failureKind),
                std::move(message), offending};
}

}  // namespace lyraskein
