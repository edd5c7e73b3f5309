#include "cli/command_line.h"

#include <array>

#include "base/encodings.h"

#include "cli/script_paths.h"
#include "cli/switch_suggestions.h"
#include "cli/switch_values.h"
#include "cli/switches.h"
#include "cli/usage.h"

namespace lyraskein {

namespace {

// Input and output, then up to one of each switch of a conversion, a value
// apart from its switch.
std::size_t MostArguments() {
  std::size_t most = 2;
  for (const Switch& each : Switches()) {
    if (each.form == SwitchForm::kConversion) most += each.value.empty() ? 1 : 2;
  }
  return most;
}

void CheckInput(const std::string& path, PlatformFolders& platform) {
  if (!platform.IsExistingFile(path)) ShowUsage(path + ": no such file, or it is a folder");
}

// The script beside the input needs a file to be beside: a pipe or a device
// has no folder of its own to hold it.
void CheckBesideInput(const std::string& path, PlatformFolders& platform) {
  if (!platform.IsRegularFile(path)) {
    ShowUsage(path +
              ": a pipe or a device, no file to put the script beside: name the output "
              "after it (OUTPUT.wrd, or \"\" for standard output)");
  }
}

// Whether `arg` is spelled as one of the conversion's switches: in the
// second place it is taken for one, not for the output's name.
bool IsConversionSwitch(const std::string& arg) {
  const Switch* which = SwitchSpelled(arg);
  return which != nullptr && which->form == SwitchForm::kConversion;
}

// What LRC, ASS and UltraStar files cannot take: they are UTF-8 (ASCII
// is), and LRC and UltraStar have no colours; --melody is UltraStar's.
void CheckFormat(const RunSettings& settings) {
  const OutputFormat format = settings.read.format;
  if (settings.read.melody && format != OutputFormat::kUltraStar) {
    ShowUsage(
        "--melody names the notes an UltraStar song is sung to: --format=ultrastar, or no "
        "--format");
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

// The switches of a run rather than of a conversion, out of their place in
// the one-file form: --all and --info open forms of their own, and --force,
// --jobs and --verbose go with --all. `args[0]` is an existing file's name
// when `skipFirst`.
void CheckRunSwitches(const std::vector<std::string>& args, bool skipFirst) {
  for (std::size_t i = skipFirst ? 1 : 0; i < args.size(); ++i) {
    const Switch* which = SwitchSpelled(args[i]);
    if (which == nullptr) continue;
    const std::string name(which->name);
    if (which->form == SwitchForm::kCollection) {
      ShowUsage(name + " goes with --all (" + std::string(which->goesWith) + ")");
    }
    if (i > 0 && which->form == SwitchForm::kOwnForm) {
      ShowUsage(name + " comes first (" + std::string(which->goesWith) + ")");
    }
  }
}

// A valued switch at args[i] and its value: joined by "=", or in the
// argument after, where `i` then moves.
GivenValue TakeValue(const Switch& which, std::span<const std::string> args, std::size_t& i) {
  const std::string& arg = args[i];
  if (HasValueJoined(which, arg)) {
    return {arg.substr(0, which.name.size()), arg.substr(which.name.size() + 1), arg};
  }
  if (i + 1 >= args.size()) {
    ShowUsage(std::string(which.name) + ": " + std::string(which.value) + " must follow it");
  }
  ++i;
  return {arg, args[i], arg + " " + args[i]};
}

// What each switch of a conversion means.
void TakeMeaning(SwitchId id, const GivenValue& given, RunSettings& settings) {
  switch (id) {
    case SwitchId::kColors:
      settings.script.colors = ColorsValue(given);
      break;
    case SwitchId::kFrom:
      settings.read.from = WordsEncodingValue(given);
      break;
    case SwitchId::kTo:
      settings.to = ScriptEncodingValue(given);
      break;
    case SwitchId::kTrack:
      settings.read.track = TrackValue(given);
      break;
    case SwitchId::kFormat:
      settings.read.format = FormatValue(given);
      break;
    case SwitchId::kMelody:
      settings.read.melody = MelodyValue(given);
      break;
    default:
      // The others are flags, read together once all are known.
      break;
  }
}

}  // namespace

std::optional<RunSettings::Action> HelpOrVersionAsked(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    const Switch* which = SwitchSpelled(arg);
    if (which == nullptr) continue;
    if (which->id == SwitchId::kHelp) return RunSettings::Action::kShowHelp;
    if (which->id == SwitchId::kVersion) return RunSettings::Action::kShowVersion;
  }
  return std::nullopt;
}

bool IsCollectionCommandLine(const std::vector<std::string>& args) {
  return !args.empty() && SwitchSpelled(args[0]) == &SwitchOf(SwitchId::kAll);
}

RunSettings ParseCommandLine(const std::vector<std::string>& args, PlatformFolders& platform) {
  RunSettings settings;
  if (args.empty()) ShowUsage({});
  // Anywhere, and before anything is read: no file is ever named after them.
  if (const std::optional<RunSettings::Action> action = HelpOrVersionAsked(args)) {
    settings.action = *action;
    return settings;
  }
  CheckRunSwitches(args, platform.IsExistingFile(args[0]));
  if (SwitchSpelled(args[0]) == &SwitchOf(SwitchId::kInfo)) {
    if (args.size() != 2) ShowUsage("--info takes one song (lyraskein --info SONG)");
    CheckInput(args[1], platform);
    settings.action = RunSettings::Action::kShowInfo;
    settings.inputPath = args[1];
    return settings;
  }
  if (args.size() > MostArguments()) {
    ShowUsage("too many arguments: an input, an output and each switch at most once");
  }
  if (args[0].starts_with('-') && !platform.IsExistingFile(args[0])) {
    if (IsConversionSwitch(args[0])) {
      ShowUsage("\"" + args[0] +
                "\": a switch where the song goes (lyraskein INPUT [OUTPUT.wrd] "
                "[SWITCH...])");
    }
    NotASwitch(args[0], true);
  }
  CheckInput(args[0], platform);
  // A second argument spelled as a switch is one, and the script then goes
  // beside the input; any other that begins with "-" is a slip, never an
  // output's name (such a file is written "./-NAME").
  const bool besideInput = args.size() == 1 || IsConversionSwitch(args[1]);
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
  std::array<bool, kSwitchCount> given{};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Switch* which = SwitchSpelled(args[i]);
    if (which == nullptr || which->form != SwitchForm::kConversion) {
      if (!args[i].empty() || args.size() != 1 || !loneEmptyAllowed) NotASwitch(args[i], false);
      continue;
    }
    const GivenValue value =
        which->value.empty() ? GivenValue{args[i], {}, args[i]} : TakeValue(*which, args, i);
    bool& once = given[static_cast<std::size_t>(which->id)];
    if (once) ShowUsage("\"" + value.shown + "\": given twice (each switch at most once)");
    once = true;
    TakeMeaning(which->id, value, settings);
  }
  const auto has = [&](SwitchId id) { return given[static_cast<std::size_t>(id)]; };
  if (has(SwitchId::kKaraoke) && has(SwitchId::kPlain)) {
    ShowUsage(
        "--karaoke and --plain: a script is one or the other (a song gets the karaoke "
        "display unless --plain says otherwise, an event list the plain script unless "
        "--karaoke does)");
  }
  if (has(SwitchId::kColors) && has(SwitchId::kPlain)) {
    ShowUsage("--colors= colours the karaoke display, which --plain turns off");
  }
  settings.script.NoHyphen = has(SwitchId::kNoHyphen);
  settings.colorsGiven = has(SwitchId::kColors);
  settings.formatGiven = has(SwitchId::kFormat);
  // A melody is an UltraStar song's: --melody alone asks for one.
  if (has(SwitchId::kMelody) && !has(SwitchId::kFormat)) {
    settings.read.format = OutputFormat::kUltraStar;
    settings.formatGiven = true;
  }
  // The karaoke display lays the song out in its own lines.
  settings.read.karaokeLayout = has(SwitchId::kKar) || has(SwitchId::kKaraoke);
  settings.read.script = has(SwitchId::kKaraoke) ? ScriptKind::kKaraoke
                         : has(SwitchId::kPlain) ? ScriptKind::kPlain
                                                 : ScriptKind::kBySong;
  if (has(SwitchId::kRuby) && has(SwitchId::kNoRuby)) {
    ShowUsage(
        "--ruby and --no-ruby: the readings are shown or not (--ruby shows them after "
        "their kanji in the plain script, --no-ruby hides them in the karaoke display)");
  }
  settings.read.ruby = has(SwitchId::kRuby);
  settings.read.noRuby = has(SwitchId::kNoRuby);
}

CollectionSettings ParseCollectionCommandLine(const std::vector<std::string>& args,
                                              PlatformFolders& platform) {
  // A valued switch's value in an argument of its own is no path: the two
  // are joined by "=" before the paths are told from the switches.
  std::vector<std::string> joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Switch* which = i > 0 && i + 1 < args.size() ? SwitchSpelled(args[i]) : nullptr;
    const bool valued =
        which != nullptr && !which->value.empty() && !HasValueJoined(*which, args[i]);
    joined.push_back(valued ? args[i] + "=" + args[i + 1] : args[i]);
    if (valued) ++i;
  }
  CollectionSettings settings;
  const std::vector<std::string> switches =
      TakeCollectionArguments(joined, platform, settings.options);
  // The collection's own switches come here only given a second time.
  for (const std::string& arg : switches) {
    const Switch* which = SwitchSpelled(arg);
    if (which == nullptr) continue;
    if (which->form == SwitchForm::kCollection || which->id == SwitchId::kAll) {
      ShowUsage("\"" + arg + "\": given twice (each switch at most once)");
    }
    if (which->form == SwitchForm::kOwnForm) {
      ShowUsage(std::string(which->name) + " is a form of its own (" +
                std::string(which->goesWith) + ")");
    }
  }
  TakeSwitches(switches, settings.each);
  CheckFormat(settings.each);
  return settings;
}

}  // namespace lyraskein
