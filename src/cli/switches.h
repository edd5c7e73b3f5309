// The command line's switches, one row each: how each is spelled, what
// follows it, the forms it goes with and what --help says of it. The parser,
// the slip suggestions, the collection's command line and --help all read
// this table; a new switch is a row here and its meaning where it is taken.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "cli/console_text.h"

namespace lyraskein {

enum class SwitchId {
  kNoHyphen,
  kKaraoke,
  kKar,
  kPlain,
  kColors,
  kRuby,
  kNoRuby,
  kFrom,
  kTo,
  kTrack,
  kFormat,
  kMelody,
  kAll,
  kForce,
  kJobs,
  kVerbose,
  kInfo,
  kHelp,
  kVersion,
};
inline constexpr std::size_t kSwitchCount = static_cast<std::size_t>(SwitchId::kVersion) + 1;

// Where a switch may stand.
enum class SwitchForm {
  kConversion,  // after the song, in the one-file form and under --all
  kCollection,  // under --all only
  kOwnForm,     // first: it opens a form of its own (--all, --info)
  kAnywhere,    // anywhere, and then nothing else is done (--help, --version)
};

struct Switch {
  SwitchId id;
  SwitchForm form;
  std::string_view name;       // the long spelling, "--karaoke"
  std::string_view slashName;  // "/karaoke"; empty: none
  std::string_view shortName;  // "-h"; empty: none
  // What follows it as --help writes it: "=ENCODING" (a value), " N",
  // " PATH..." (a form's operands); empty: nothing.
  std::string_view operand;
  // A valued switch's value, as a report of it left out names it ("an
  // encoding"); empty: it takes no value (--NAME=VALUE or --NAME VALUE).
  std::string_view value;
  // The form it goes with, as a report of it out of place shows it; empty
  // for a switch that goes with every form.
  std::string_view goesWith;
  ConsoleText japanese;      // --help's line of it
  std::string_view english;  // --help's lines of it, "\n" between them
};

// Every switch, in the order --help lists them.
std::span<const Switch> Switches();

const Switch& SwitchOf(SwitchId id);

// The switch `word` spells: one of its spellings whole, or a valued
// switch's long name and "=" with its value after. The switches of a
// conversion in any letter case, the others as they are written. Null for
// none.
const Switch* SwitchSpelled(std::string_view word);

// Whether `word` is `which`'s long name followed by "=" and its value.
bool HasValueJoined(const Switch& which, std::string_view word);

// How --help names it: its spellings and what follows ("/kar, --kar",
// "--track N", "-h, --help").
std::string SwitchLabel(const Switch& which);

}  // namespace lyraskein
