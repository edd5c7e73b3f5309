// Every text the program shows on the console, in one place. The Japanese
// messages are the program's own fixed texts; only their encoding follows
// the console. English texts are for the user of a Unix console.
#pragma once

#include <string>
#include <string_view>

#include "base/encoding.h"
#include "base/stop.h"

namespace lyraskein {

struct MidiDamage;

// The console's character set is Encoding::kUtf8 or Encoding::kShiftJis (the
// bytes a Japanese Windows console shows; also where nothing else is known).

// The fixed message a fatal stop shows (the usage text is two lines), in
// `console`, every line ended by CR LF.
std::string FatalMessage(Fatal which, Encoding console);

// `line` as standard error shows it: after the program's name, ended by LF.
std::string DiagnosticLine(std::string_view line);

// What an unexpected failure of `kind` is called in its report
// ("invalid number").
std::string_view FailureWords(Failure kind);

// What a lenient reading passed over, as one line without the file's name
// ("byte 2999: the file ends inside track 2; the words before it are
// converted").
std::string DamageWords(const MidiDamage& damage);

// --version: the program's name and version, one line ended by LF.
// Who made a file, as the files that name it say: "lyraskein VERSION".
std::string_view MakerName();
std::string VersionText();

}  // namespace lyraskein
