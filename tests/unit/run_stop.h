// How a call ended the run, for tests of the failures.
#pragma once

#include <gtest/gtest.h>

#include "base/stop.h"

namespace lyraskein {

// The RunStop that `call` ends the run with; a test failure, described by
// `what`, when it returns normally instead.
template <typename Call>
RunStop StopOf(Call call, const std::string& what = "") {
  try {
    call();
  } catch (const RunStop& stop) {
    return stop;
  }
  ADD_FAILURE() << "the run went on: " << what;
  return RunStop{};
}

}  // namespace lyraskein
