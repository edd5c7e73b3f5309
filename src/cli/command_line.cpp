#include "cli/command_line.h"

#include <algorithm>

#include "base/encodings.h"
#include "base/numbers.h"

namespace lyraskein {

namespace {

constexpr std::string_view kNoHyphenSwitch = "/NOHYPHEN";
constexpr std::string_view kNoHyphenLongSwitch = "--NO-HYPHEN";
constexpr std::string_view kKarSwitch = "/KAR";
constexpr std::string_view kKarLongSwitch = "--KAR";
constexpr std::string_view kKaraokeSwitch = "/KARAOKE";
constexpr std::string_view kKaraokeLongSwitch = "--KARAOKE";
constexpr std::string_view kPlainSwitch = "/PLAIN";
constexpr std::string_view kPlainLongSwitch = "--PLAIN";
constexpr std::string_view kRubySwitch = "/RUBY";
constexpr std::string_view kRubyLongSwitch = "--RUBY";
constexpr std::string_view kColorsSwitch = "--COLORS=";
constexpr std::string_view kFromSwitch = "--FROM=";
constexpr std::string_view kToSwitch = "--TO=";
constexpr std::string_view kTrackSwitch = "--TRACK";  // and its number, the next argument
constexpr std::string_view kInfoOption = "--info";     // and the song: a form of its own
// Input and output, then up to one of each switch, and the track's number.
constexpr std::size_t kMostArguments = 12;

[[noreturn]] void ShowUsage(std::string detail) { FatalStop(Fatal::kUsage, std::move(detail)); }

void CheckInput(const std::string& path, Platform& platform) {
  if (!platform.IsExistingFile(path)) ShowUsage(path + ": no such file, or it is a folder");
}

// The script beside the input needs a file to be beside: `lyraskein
// /dev/stdin` once created "/dev/stdin.wrd".
void CheckBesideInput(const std::string& path, Platform& platform) {
  if (!platform.IsRegularFile(path)) {
    ShowUsage(path + ": a pipe or a device, no file to put the script beside: name the output "
                     "after it (OUTPUT.wrd, or \"\" for standard output)");
  }
}

// What --from and --to accept: the words may come in any of the sets but
// ASCII, and a script is written for a player that shows UTF-8 or Shift_JIS,
// or for one that shows only ASCII right (its Latin letters without their
// accents).
constexpr Encoding kWordEncodings[] = {Encoding::kUtf8, Encoding::kShiftJis, Encoding::kCp1252,
                                       Encoding::kLatin1};
constexpr Encoding kScriptEncodings[] = {Encoding::kUtf8, Encoding::kShiftJis, Encoding::kAscii};

// The encoding named after the switch's "=" in `arg`; one not `accepted` is
// a wrong command line, and the report names those that are.
Encoding TakeEncoding(const std::string& arg, std::size_t nameStart,
                      std::span<const Encoding> accepted) {
  const std::optional<Encoding> encoding = EncodingNamed(std::string_view(arg).substr(nameStart));
  if (encoding && std::find(accepted.begin(), accepted.end(), *encoding) != accepted.end()) {
    return *encoding;
  }
  std::string names;
  for (const Encoding each : accepted) names.append(names.empty() ? "" : ", ").append(NameOf(each));
  ShowUsage("\"" + arg + "\": not an encoding for " + arg.substr(0, nameStart - 1) + " (one of " +
            names + ")");
}

// The two colours of "--colors=WAITING,SUNG" in `arg`, from `start` on:
// each 0 or 30 to 37, the two different.
KaraokeColors TakeColors(const std::string& arg, std::size_t start) {
  const std::string_view value = std::string_view(arg).substr(start);
  const std::size_t comma = value.find(',');
  KaraokeColors colors;
  const bool numbers = comma != std::string_view::npos && comma > 0 && comma + 1 < value.size() &&
                       value.find_first_not_of("0123456789,") == std::string_view::npos &&
                       TryParseInteger(value.substr(0, comma), colors.waiting) &&
                       TryParseInteger(value.substr(comma + 1), colors.sung);
  if (!numbers || !AreKaraokeColors(colors)) {
    ShowUsage("\"" + arg +
              "\": not two colours WAITING,SUNG (each 0, the terminal's own, or 30 to 37, the two "
              "different; the others show differently in each display of the player)");
  }
  return colors;
}

// Whether `arg` is spelled as one of the switches (in any letter case, as
// they are taken): in the second place it is taken for one, not for the
// output's name.
bool IsSwitch(const std::string& arg) {
  const std::string word = AsciiUpper(arg);
  return word == kNoHyphenSwitch || word == kNoHyphenLongSwitch || word == kKarSwitch ||
         word == kKarLongSwitch || word == kKaraokeSwitch || word == kKaraokeLongSwitch ||
         word == kPlainSwitch || word == kPlainLongSwitch ||
         word == kRubySwitch || word == kRubyLongSwitch || word.starts_with(kColorsSwitch) ||
         word.starts_with(kFromSwitch) ||
         word.starts_with(kToSwitch) ||
         word == kTrackSwitch;
}

// The track number after --track, at args[at]: a whole number from 1.
std::size_t TakeTrackNumber(std::span<const std::string> args, std::size_t at) {
  std::int32_t number = 0;
  if (at >= args.size() || !TryParseInteger(args[at], number) || number < 1 ||
      args[at].find_first_not_of("0123456789") != std::string::npos) {
    ShowUsage("--track: a track number from 1 must follow it" +
              (at < args.size() ? ", not \"" + args[at] + "\"" : std::string()));
  }
  return static_cast<std::size_t>(number);
}

// The conventional options have a meaning only alone: with more arguments
// the same words are paths, as they always were.
bool TakeLoneOption(const std::string& word, RunSettings& settings) {
  if (word == "--help" || word == "-h") {
    settings.action = RunSettings::Action::kShowHelp;
  } else if (word == "--version") {
    settings.action = RunSettings::Action::kShowVersion;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string ScriptPathBeside(const std::string& inputPath) {
  const std::size_t slash = inputPath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = inputPath.rfind('.');
  // A dot that starts the name hides the file; it opens no extension.
  const bool hasExtension = dot != std::string::npos && dot > nameStart;
  return inputPath.substr(0, hasExtension ? dot : inputPath.size()) + ".wrd";
}

RunSettings ParseCommandLine(const std::vector<std::string>& args, Platform& platform) {
  RunSettings settings;
  if (args.empty()) ShowUsage({});
  if (args.size() == 1 && TakeLoneOption(args[0], settings)) return settings;
  if (args.size() == 2 && args[0] == kInfoOption) {
    CheckInput(args[1], platform);
    settings.action = RunSettings::Action::kShowInfo;
    settings.inputPath = args[1];
    return settings;
  }
  if (args.size() > kMostArguments) {
    ShowUsage("too many arguments: an input, an output and each switch at most once");
  }
  CheckInput(args[0], platform);
  // A second argument spelled as a switch is one: `lyraskein song.kar /kar`
  // once wrote a file named "/kar" at the root, and `song.kar --to=utf-8`
  // one named "--to=utf-8". The script then goes beside the input.
  const bool besideInput = args.size() == 1 || IsSwitch(args[1]);
  if (besideInput) CheckBesideInput(args[0], platform);
  // A lone empty third argument stands for no switch.
  TakeSwitches(std::span(args).subspan(besideInput ? 1 : 2), settings, !besideInput);
  settings.inputPath = args[0];
  settings.outputPath = besideInput ? ScriptPathBeside(args[0]) : args[1];
  return settings;
}

void TakeSwitches(std::span<const std::string> args, RunSettings& settings, bool loneEmptyAllowed) {
  // Each switch once, in any order.
  bool noHyphenGiven = false;
  bool karGiven = false;
  bool karaokeGiven = false;
  bool plainGiven = false;
  bool colorsGiven = false;
  bool rubyGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string word = AsciiUpper(args[i]);
    if ((word == kNoHyphenSwitch || word == kNoHyphenLongSwitch) && !noHyphenGiven) {
      noHyphenGiven = true;
    } else if ((word == kKarSwitch || word == kKarLongSwitch) && !karGiven) {
      karGiven = true;
    } else if ((word == kKaraokeSwitch || word == kKaraokeLongSwitch) && !karaokeGiven) {
      karaokeGiven = true;
    } else if ((word == kPlainSwitch || word == kPlainLongSwitch) && !plainGiven) {
      plainGiven = true;
    } else if ((word == kRubySwitch || word == kRubyLongSwitch) && !rubyGiven) {
      rubyGiven = true;
    } else if (word.starts_with(kColorsSwitch) && !colorsGiven) {
      colorsGiven = true;
      settings.script.colors = TakeColors(args[i], kColorsSwitch.size());
    } else if (word.starts_with(kFromSwitch) && !settings.read.from) {
      settings.read.from = TakeEncoding(args[i], kFromSwitch.size(), kWordEncodings);
    } else if (word.starts_with(kToSwitch) && !settings.to) {
      settings.to = TakeEncoding(args[i], kToSwitch.size(), kScriptEncodings);
    } else if (word == kTrackSwitch && settings.read.track == 0) {
      settings.read.track = TakeTrackNumber(args, ++i);
    } else if (!word.empty() || args.size() != 1 || !loneEmptyAllowed) {
      ShowUsage("\"" + args[i] +
                "\": not a switch, or given twice (the switches: /nohyphen or --no-hyphen, "
                "/kar or --kar, /karaoke or --karaoke, /plain or --plain, --colors=WAITING,SUNG, "
                "/ruby or --ruby, "
                "--from=ENCODING, --to=ENCODING, --track N)");
    }
  }
  if (karaokeGiven && plainGiven) {
    ShowUsage("--karaoke and --plain: a script is one or the other (a song gets the karaoke "
              "display unless --plain says otherwise, an event list the plain script unless "
              "--karaoke does)");
  }
  if (colorsGiven && plainGiven) {
    ShowUsage("--colors= colours the karaoke display, which --plain turns off");
  }
  settings.script.NoHyphen = noHyphenGiven;
  settings.colorsGiven = colorsGiven;
  // The karaoke display lays the song out in its own lines.
  settings.read.karaokeLayout = karGiven || karaokeGiven;
  settings.read.script = karaokeGiven ? ScriptKind::kKaraoke
                         : plainGiven ? ScriptKind::kPlain
                                      : ScriptKind::kBySong;
  settings.read.ruby = rubyGiven;
}

CollectionSettings ParseCollectionCommandLine(const std::vector<std::string>& args,
                                              Platform& platform) {
  CollectionSettings settings;
  const std::vector<std::string> switches = TakeCollectionArguments(args, platform, settings.options);
  TakeSwitches(switches, settings.each);
  return settings;
}

}  // namespace lyraskein
