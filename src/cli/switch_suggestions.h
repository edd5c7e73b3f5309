// What a word that is no switch was likely meant to be.
#pragma once

#include <string>

namespace lyraskein {

// The switch `arg` most likely meant ("--karaoke" for "--karoke" or
// "-karaoke", "--version" for "-v"): the one it spells, else one its name
// begins, else the nearest by edit distance; a tie goes to a switch of the
// conversion before one of a form, and before one of --all's. Empty for a
// word with no name in it.
std::string NearestSwitch(const std::string& arg);

// Stops with Fatal::kUsage: `arg` is no switch. Where it starts with "-" or
// "/", the report names the switch it likely meant; where it could be a
// file's name (`couldBeAFile`), how to name a file that begins with "-".
[[noreturn]] void NotASwitch(const std::string& arg, bool couldBeAFile);

}  // namespace lyraskein
