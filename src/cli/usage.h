// A wrong command line: every form of it ends here.
#pragma once

#include <string>
#include <utility>

#include "base/stop.h"

namespace lyraskein {

// Stops the run with Fatal::kUsage; `detail` names the slip, and the run's
// end adds where to read more.
[[noreturn]] inline void ShowUsage(std::string detail) {
  FatalStop(Fatal::kUsage, std::move(detail));
}

}  // namespace lyraskein
