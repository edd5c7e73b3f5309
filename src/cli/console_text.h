// A fixed text the program shows on the console, held in both of the
// console's character sets.
#pragma once

#include <string_view>

#include "base/encoding.h"

namespace lyraskein {

// Each text as Shift_JIS and as UTF-8 bytes, written out so that no compiler
// setting for the source's or the program's character set can change them.
struct ConsoleText {
  std::string_view shiftJis;
  std::string_view utf8;

  // The bytes for a console in `console` (Encoding::kUtf8, else Shift_JIS).
  std::string_view In(Encoding console) const {
    return console == Encoding::kUtf8 ? utf8 : shiftJis;
  }
};

}  // namespace lyraskein
