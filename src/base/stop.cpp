#include "base/stop.h"

#include <utility>

namespace lyraskein {

void FatalStop(Fatal which, std::string detail) {
  throw RunStop{RunStop::Kind::kFatal, which, Failure::kInvalidNumber, std::move(detail),
                kNoOffset};
}

void UnexpectedFailure(Failure failure, std::string message, std::int64_t offset) {
  throw RunStop{RunStop::Kind::kUnexpected, Fatal::kUsage, failure, std::move(message), offset};
}

}  // namespace lyraskein
