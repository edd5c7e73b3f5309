// What --help shows.
#pragma once

#include <string>

#include "base/encoding.h"

namespace lyraskein {

// Every form of the command line and every switch of the table in
// cli/switches.h, in Japanese, in `console`; then the same with what the
// arguments, switches and exit statuses mean, in English. Lines end with
// LF. (The two usage lines of a wrong command line stay as they are.)
std::string HelpText(Encoding console);

}  // namespace lyraskein
