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
constexpr std::string_view kNoRubySwitch = "/NORUBY";
constexpr std::string_view kNoRubyLongSwitch = "--NO-RUBY";
// The switches with a value: "--NAME=VALUE", or "--NAME VALUE" in two
// arguments. What the value is, for a report of one left out.
struct ValuedSwitch {
  std::string_view name;  // upper case, as compared
  std::string_view value;
};
constexpr ValuedSwitch kColorsSwitch = {"--COLORS", "two colours WAITING,SUNG"};
constexpr ValuedSwitch kFromSwitch = {"--FROM", "an encoding"};
constexpr ValuedSwitch kToSwitch = {"--TO", "an encoding"};
constexpr ValuedSwitch kTrackSwitch = {"--TRACK", "a track number from 1"};
constexpr ValuedSwitch kFormatSwitch = {"--FORMAT", "a format, wrd, lrc, ass or ultrastar,"};
constexpr ValuedSwitch kMelodySwitch = {"--MELODY", "a track N from 1, or N:C for its channel C,"};
constexpr ValuedSwitch kValuedSwitches[] = {kColorsSwitch, kFromSwitch,   kToSwitch,
                                            kTrackSwitch,  kFormatSwitch, kMelodySwitch};
constexpr std::string_view kInfoOption = "--info";  // and the song: a form of its own
// Input and output, then up to one of each switch, a value apart from its
// switch.
constexpr std::size_t kMostArguments = 20;

// The report names the slip; the run's end adds where to read more.
[[noreturn]] void ShowUsage(std::string detail) { FatalStop(Fatal::kUsage, std::move(detail)); }

void CheckInput(const std::string& path, Platform& platform) {
  if (!platform.IsExistingFile(path)) ShowUsage(path + ": no such file, or it is a folder");
}

// The script beside the input needs a file to be beside: `lyraskein
// /dev/stdin` once created "/dev/stdin.wrd".
void CheckBesideInput(const std::string& path, Platform& platform) {
  if (!platform.IsRegularFile(path)) {
    ShowUsage(path +
              ": a pipe or a device, no file to put the script beside: name the output "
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

// `text` with the ASCII letters A-Z in lower case: a switch's name as it is
// written.
std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A valued switch as the user gave it: `shown` is its argument or two.
struct Valued {
  std::string name;  // as given, before its value
  std::string value;
  std::string shown;
};

// Whether args[i] is the switch `which`; if so, `taken` gets its value and
// `i` moves onto the value's own argument when it has one.
bool TakeValued(std::span<const std::string> args, std::size_t& i, const ValuedSwitch& which,
                Valued& taken) {
  const std::string word = AsciiUpper(args[i]);
  if (word.starts_with(which.name) && word.size() > which.name.size() &&
      word[which.name.size()] == '=') {
    taken = {args[i].substr(0, which.name.size()), args[i].substr(which.name.size() + 1), args[i]};
    return true;
  }
  if (word != which.name) return false;
  if (i + 1 >= args.size()) {
    ShowUsage(AsciiLower(which.name) + ": " + std::string(which.value) + " must follow it");
  }
  taken = {args[i], args[i + 1], args[i] + " " + args[i + 1]};
  ++i;
  return true;
}

// The encoding `taken` names; one not `accepted` is a wrong command line,
// and the report names those that are.
Encoding TakeEncoding(const Valued& taken, std::span<const Encoding> accepted) {
  const std::optional<Encoding> encoding = EncodingNamed(taken.value);
  if (encoding && std::find(accepted.begin(), accepted.end(), *encoding) != accepted.end()) {
    return *encoding;
  }
  std::string names;
  for (const Encoding each : accepted) names.append(names.empty() ? "" : ", ").append(NameOf(each));
  ShowUsage("\"" + taken.shown + "\": not an encoding for " + taken.name + " (one of " + names +
            ")");
}

// The two colours of "--colors=WAITING,SUNG": each 0 or 30 to 37, the two
// different.
KaraokeColors TakeColors(const Valued& taken) {
  const std::string_view value = taken.value;
  const std::size_t comma = value.find(',');
  KaraokeColors colors;
  const bool numbers = comma != std::string_view::npos && comma > 0 && comma + 1 < value.size() &&
                       value.find_first_not_of("0123456789,") == std::string_view::npos &&
                       TryParseInteger(value.substr(0, comma), colors.waiting) &&
                       TryParseInteger(value.substr(comma + 1), colors.sung);
  if (!numbers || !AreKaraokeColors(colors)) {
    ShowUsage("\"" + taken.shown +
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
  for (const ValuedSwitch& each : kValuedSwitches) {
    if (word == each.name || (word.starts_with(each.name) && word.size() > each.name.size() &&
                              word[each.name.size()] == '=')) {
      return true;
    }
  }
  return word == kNoHyphenSwitch || word == kNoHyphenLongSwitch || word == kKarSwitch ||
         word == kKarLongSwitch || word == kKaraokeSwitch || word == kKaraokeLongSwitch ||
         word == kPlainSwitch || word == kPlainLongSwitch || word == kRubySwitch ||
         word == kRubyLongSwitch || word == kNoRubySwitch || word == kNoRubyLongSwitch;
}

// The track number after --track: a whole number from 1.
std::size_t TakeTrackNumber(const Valued& taken) {
  std::int32_t number = 0;
  if (!TryParseInteger(taken.value, number) || number < 1 ||
      taken.value.find_first_not_of("0123456789") != std::string::npos) {
    ShowUsage("--track: a track number from 1 must follow it, not \"" + taken.value + "\"");
  }
  return static_cast<std::size_t>(number);
}

// The format --format names: wrd, lrc or ass, in any letter case.
OutputFormat TakeFormat(const Valued& taken) {
  const std::string value = AsciiLower(taken.value);
  if (value == "wrd") return OutputFormat::kWrd;
  if (value == "lrc") return OutputFormat::kLrc;
  if (value == "ass") return OutputFormat::kAss;
  if (value == "ultrastar") return OutputFormat::kUltraStar;
  ShowUsage("\"" + taken.shown + "\": not a format (wrd, lrc, ass or ultrastar)");
}

// The melody after --melody: a track N from 1, or N:C for its channel C (1 to 16).
MelodyPick TakeMelody(const Valued& taken) {
  const std::string_view value = taken.value;
  const std::size_t colon = value.find(':');
  const std::string_view track = value.substr(0, colon);
  const std::string_view channel =
      colon == std::string_view::npos ? std::string_view() : value.substr(colon + 1);
  std::int32_t trackNumber = 0;
  std::int32_t channelNumber = 0;
  const auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  const bool valid = digits(track) && TryParseInteger(track, trackNumber) && trackNumber >= 1 &&
                     (colon == std::string_view::npos ||
                      (digits(channel) && TryParseInteger(channel, channelNumber) &&
                       channelNumber >= 1 && channelNumber <= 16));
  if (!valid) {
    ShowUsage("--melody: a track number from 1 must follow it, or N:C for its channel C (1 to "
              "16), not \"" +
              taken.value + "\"");
  }
  return MelodyPick{static_cast<std::size_t>(trackNumber), channelNumber};
}

// The format's own extension, with its dot.
std::string_view ExtensionOf(OutputFormat format) {
  switch (format) {
    case OutputFormat::kLrc:
      return ".lrc";
    case OutputFormat::kAss:
      return ".ass";
    case OutputFormat::kUltraStar:
      return ".txt";
    case OutputFormat::kWrd:
      break;
  }
  return ".wrd";
}

// What LRC and ASS files cannot take: they are UTF-8 (ASCII is), and LRC
// has no colours.
void CheckFormat(const RunSettings& settings) {
  const OutputFormat format = settings.read.format;
  if (settings.read.melody && format != OutputFormat::kUltraStar) {
    ShowUsage("--melody names the notes an UltraStar song is sung to (--format=ultrastar)");
  }
  if (format == OutputFormat::kWrd) return;
  const std::string name = format == OutputFormat::kLrc   ? "LRC"
                           : format == OutputFormat::kAss ? "ASS"
                                                          : "UltraStar";
  if (settings.to && *settings.to != Encoding::kUtf8 && *settings.to != Encoding::kAscii) {
    ShowUsage("--to=" + std::string(NameOf(*settings.to)) + ": " + name +
              " files are UTF-8 (--to=utf-8, or --to=ascii for plain letters)");
  }
  if (format == OutputFormat::kLrc && settings.colorsGiven) {
    ShowUsage("--colors= colours the karaoke display and ASS karaoke; LRC has no colours");
  }
  if (format == OutputFormat::kUltraStar && settings.colorsGiven) {
    ShowUsage(
        "--colors= colours the karaoke display and ASS karaoke; an UltraStar song's colours "
        "are the game's");
  }
}

// The number of single-letter edits that turn `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Every switch's long name, the likeliest meant first (a tie goes to the
// earlier).
constexpr std::string_view kSwitchNames[] = {
    "KARAOKE", "KAR",     "NO-HYPHEN", "PLAIN", "RUBY",  "COLORS", "FROM",    "TO",      "TRACK",
    "HELP",    "VERSION", "INFO",      "ALL",   "FORCE", "JOBS",   "NO-RUBY", "VERBOSE", "FORMAT",
    "MELODY"};

// The switch `arg` most likely meant ("--karaoke" for "--karoke" or
// "-karaoke", "--version" for "-v"): the one it spells, else one its name
// begins, else the nearest by edit distance. Empty for a word with no name
// in it.
std::string NearestSwitch(const std::string& arg) {
  std::string word = AsciiUpper(arg);
  word.erase(0, word.find_first_not_of("-/"));
  word = word.substr(0, word.find('='));
  if (word.empty()) return {};
  std::string_view nearest;
  std::size_t nearestScore = std::string::npos;
  for (const std::string_view name : kSwitchNames) {
    const std::size_t score = name == word             ? 0
                              : name.starts_with(word) ? 1
                                                       : 2 + EditDistance(word, name);
    if (score < nearestScore) {
      nearest = name;
      nearestScore = score;
    }
  }
  return "--" + AsciiLower(nearest);
}

// `arg`, which is no switch, where a switch or a file name starting with
// "-" could be meant: the report says which switch, and how to name such a
// file.
[[noreturn]] void NotASwitch(const std::string& arg, bool couldBeAFile) {
  std::string line = "\"" + arg + "\": not a switch";
  if (!arg.empty() && (arg[0] == '-' || arg[0] == '/')) {
    if (const std::string nearest = NearestSwitch(arg); !nearest.empty()) {
      line += " (did you mean " + nearest + "?)";
    }
  }
  if (couldBeAFile && arg.starts_with('-')) {
    line += "; to name a file that begins with \"-\", write ./" + arg;
  }
  ShowUsage(std::move(line));
}

// The switches of a run rather than of a conversion, out of their place in
// the one-file form: --all and --info are forms of their own, --force and
// --jobs go with --all. `args[0]` is an existing file's name when `skipFirst`.
void CheckRunSwitches(const std::vector<std::string>& args, bool skipFirst) {
  for (std::size_t i = skipFirst ? 1 : 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--force" || arg == "--jobs" || arg.starts_with("--jobs=")) {
      ShowUsage(arg.substr(0, arg.find('=')) +
                " goes with --all (lyraskein --all PATH... --force --jobs N)");
    }
    if (arg == "--verbose")
      ShowUsage("--verbose goes with --all (lyraskein --all PATH... --verbose)");
    if (i == 0) continue;
    if (arg == kAllSwitch) ShowUsage("--all comes first (lyraskein --all PATH... [SWITCH...])");
    if (arg == kInfoOption) ShowUsage("--info comes first (lyraskein --info SONG)");
  }
}

}  // namespace

OutputFormat FormatOfOutput(const std::string& outputPath) {
  const std::string lower = AsciiLower(outputPath);
  for (const OutputFormat format : {OutputFormat::kLrc, OutputFormat::kAss}) {
    const std::string_view extension = ExtensionOf(format);
    // A name that is the extension alone is a hidden file's, of no format.
    if (lower.ends_with(extension) && lower.size() > extension.size() &&
        lower[lower.size() - extension.size() - 1] != '/') {
      return format;
    }
  }
  return OutputFormat::kWrd;
}

std::string ScriptPathBeside(const std::string& inputPath, OutputFormat format) {
  const std::size_t slash = inputPath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = inputPath.rfind('.');
  // A dot that starts the name hides the file; it opens no extension.
  const bool hasExtension = dot != std::string::npos && dot > nameStart;
  const std::string stem = inputPath.substr(0, hasExtension ? dot : inputPath.size());
  // A song folder of its own, as the games take them: song.kar gives
  // song/song.txt, never the event list song.txt beside it.
  if (format == OutputFormat::kUltraStar) {
    return stem + "/" + stem.substr(nameStart) + std::string(ExtensionOf(format));
  }
  return stem + std::string(ExtensionOf(format));
}

std::optional<RunSettings::Action> HelpOrVersionAsked(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") return RunSettings::Action::kShowHelp;
    if (arg == "--version") return RunSettings::Action::kShowVersion;
  }
  return std::nullopt;
}

RunSettings ParseCommandLine(const std::vector<std::string>& args, Platform& platform) {
  RunSettings settings;
  if (args.empty()) ShowUsage({});
  // Anywhere, and before anything is read: `lyraskein song.kar --help` once
  // wrote a file named "--help".
  if (const std::optional<RunSettings::Action> action = HelpOrVersionAsked(args)) {
    settings.action = *action;
    return settings;
  }
  CheckRunSwitches(args, platform.IsExistingFile(args[0]));
  if (args[0] == kInfoOption) {
    if (args.size() != 2) ShowUsage("--info takes one song (lyraskein --info SONG)");
    CheckInput(args[1], platform);
    settings.action = RunSettings::Action::kShowInfo;
    settings.inputPath = args[1];
    return settings;
  }
  if (args.size() > kMostArguments) {
    ShowUsage("too many arguments: an input, an output and each switch at most once");
  }
  if (args[0].starts_with('-') && !platform.IsExistingFile(args[0])) {
    if (IsSwitch(args[0])) {
      ShowUsage("\"" + args[0] +
                "\": a switch where the song goes (lyraskein INPUT [OUTPUT.wrd] "
                "[SWITCH...])");
    }
    NotASwitch(args[0], true);
  }
  CheckInput(args[0], platform);
  // A second argument spelled as a switch is one: `lyraskein song.kar /kar`
  // once wrote a file named "/kar" at the root, and `song.kar --to=utf-8`
  // one named "--to=utf-8". Any other that begins with "-" is a slip
  // (`song.kar --karoke` once wrote "--karoke"): an output of that name is
  // written "./-NAME". The script then goes beside the input.
  const bool besideInput = args.size() == 1 || IsSwitch(args[1]);
  if (!besideInput && args[1].starts_with('-')) NotASwitch(args[1], true);
  if (besideInput) CheckBesideInput(args[0], platform);
  // A lone empty third argument stands for no switch.
  TakeSwitches(std::span(args).subspan(besideInput ? 1 : 2), settings, !besideInput);
  settings.inputPath = args[0];
  if (!settings.formatGiven && !besideInput) settings.read.format = FormatOfOutput(args[1]);
  settings.outputPath = besideInput ? ScriptPathBeside(args[0], settings.read.format) : args[1];
  CheckFormat(settings);
  return settings;
}

void TakeSwitches(std::span<const std::string> args, RunSettings& settings, bool loneEmptyAllowed) {
  // Each switch once, in any order.
  const auto once = [](bool& given, const std::string& arg) {
    if (given) ShowUsage("\"" + arg + "\": given twice (each switch at most once)");
    given = true;
  };
  bool noHyphenGiven = false;
  bool karGiven = false;
  bool karaokeGiven = false;
  bool plainGiven = false;
  bool colorsGiven = false;
  bool rubyGiven = false;
  bool noRubyGiven = false;
  bool fromGiven = false;
  bool toGiven = false;
  bool trackGiven = false;
  bool formatGiven = false;
  bool melodyGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string word = AsciiUpper(args[i]);
    Valued valued;
    if (word == kNoHyphenSwitch || word == kNoHyphenLongSwitch) {
      once(noHyphenGiven, args[i]);
    } else if (word == kKarSwitch || word == kKarLongSwitch) {
      once(karGiven, args[i]);
    } else if (word == kKaraokeSwitch || word == kKaraokeLongSwitch) {
      once(karaokeGiven, args[i]);
    } else if (word == kPlainSwitch || word == kPlainLongSwitch) {
      once(plainGiven, args[i]);
    } else if (word == kRubySwitch || word == kRubyLongSwitch) {
      once(rubyGiven, args[i]);
    } else if (word == kNoRubySwitch || word == kNoRubyLongSwitch) {
      once(noRubyGiven, args[i]);
    } else if (TakeValued(args, i, kColorsSwitch, valued)) {
      once(colorsGiven, valued.shown);
      settings.script.colors = TakeColors(valued);
    } else if (TakeValued(args, i, kFromSwitch, valued)) {
      once(fromGiven, valued.shown);
      settings.read.from = TakeEncoding(valued, kWordEncodings);
    } else if (TakeValued(args, i, kToSwitch, valued)) {
      once(toGiven, valued.shown);
      settings.to = TakeEncoding(valued, kScriptEncodings);
    } else if (TakeValued(args, i, kTrackSwitch, valued)) {
      once(trackGiven, valued.shown);
      settings.read.track = TakeTrackNumber(valued);
    } else if (TakeValued(args, i, kFormatSwitch, valued)) {
      once(formatGiven, valued.shown);
      settings.read.format = TakeFormat(valued);
    } else if (TakeValued(args, i, kMelodySwitch, valued)) {
      once(melodyGiven, valued.shown);
      settings.read.melody = TakeMelody(valued);
    } else if (!word.empty() || args.size() != 1 || !loneEmptyAllowed) {
      NotASwitch(args[i], false);
    }
  }
  if (karaokeGiven && plainGiven) {
    ShowUsage(
        "--karaoke and --plain: a script is one or the other (a song gets the karaoke "
        "display unless --plain says otherwise, an event list the plain script unless "
        "--karaoke does)");
  }
  if (colorsGiven && plainGiven) {
    ShowUsage("--colors= colours the karaoke display, which --plain turns off");
  }
  settings.script.NoHyphen = noHyphenGiven;
  settings.colorsGiven = colorsGiven;
  settings.formatGiven = formatGiven;
  // The karaoke display lays the song out in its own lines.
  settings.read.karaokeLayout = karGiven || karaokeGiven;
  settings.read.script = karaokeGiven ? ScriptKind::kKaraoke
                         : plainGiven ? ScriptKind::kPlain
                                      : ScriptKind::kBySong;
  if (rubyGiven && noRubyGiven) {
    ShowUsage(
        "--ruby and --no-ruby: the readings are shown or not (--ruby shows them after "
        "their kanji in the plain script, --no-ruby hides them in the karaoke display)");
  }
  settings.read.ruby = rubyGiven;
  settings.read.noRuby = noRubyGiven;
}

CollectionSettings ParseCollectionCommandLine(const std::vector<std::string>& args,
                                              Platform& platform) {
  // A valued switch's value in an argument of its own is no path:
  // `--all d2 --track 1` once looked for a folder "1" (and a second --jobs
  // would leave its count to be one).
  std::vector<std::string> joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string word = AsciiUpper(args[i]);
    const bool valued = i > 0 && i + 1 < args.size() &&
                        (args[i] == "--jobs" ||
                         std::any_of(std::begin(kValuedSwitches), std::end(kValuedSwitches),
                                     [&](const ValuedSwitch& each) { return word == each.name; }));
    joined.push_back(valued ? args[i] + "=" + args[i + 1] : args[i]);
    if (valued) ++i;
  }
  CollectionSettings settings;
  const std::vector<std::string> switches =
      TakeCollectionArguments(joined, platform, settings.options);
  // The collection's own switches come here only given a second time.
  for (const std::string& arg : switches) {
    if (arg == "--force" || arg == "--verbose" || arg == "--jobs" || arg.starts_with("--jobs=") ||
        arg == kAllSwitch) {
      ShowUsage("\"" + arg + "\": given twice (each switch at most once)");
    }
    if (arg == kInfoOption) ShowUsage("--info is a form of its own (lyraskein --info SONG)");
  }
  TakeSwitches(switches, settings.each);
  CheckFormat(settings.each);
  return settings;
}

}  // namespace lyraskein
