// The character sets a song's words may come in, and that a script may be
// written in.
#pragma once

namespace lyraskein {

// Every one of them writes ASCII as ASCII, so the script's commands and the
// line marks inside texts read the same in all.
enum class Encoding {
  kShiftJis,  // as Windows has it (code page 932): 5C is a backslash
  kUtf8,
  kCp1252,
  kLatin1,
  // What --to=ascii writes, the one set every display of the player shows
  // right, and what --info calls words without any other byte. Never a set
  // the words are read in: --from does not take it, and no guess gives it.
  kAscii,
};

}  // namespace lyraskein
