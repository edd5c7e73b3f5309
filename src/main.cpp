#include <csignal>
#include <string>
#include <vector>

#include "platform.h"
#include "run_control.h"

int main(int argc, char** argv) {
  // A closed pipe on the output must end the run with a report, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  std::unique_ptr<lyraskein::Platform> platform = lyraskein::MakeSystemPlatform();
  return lyraskein::RunLyraskein(args, *platform);
}
