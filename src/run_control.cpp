#include "run_control.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <span>

#include "encodings.h"
#include "large_pages.h"
#include "messages.h"
#include "midi_file.h"
#include "song.h"

namespace lyraskein {

namespace {

constexpr std::string_view kNoHyphenSwitch = "/NOHYPHEN";
constexpr std::string_view kNoHyphenLongSwitch = "--NO-HYPHEN";
constexpr std::string_view kKarSwitch = "/KAR";
constexpr std::string_view kKarLongSwitch = "--KAR";
constexpr std::string_view kKaraokeSwitch = "/KARAOKE";
constexpr std::string_view kKaraokeLongSwitch = "--KARAOKE";
constexpr std::string_view kRubySwitch = "/RUBY";
constexpr std::string_view kRubyLongSwitch = "--RUBY";
constexpr std::string_view kColorsSwitch = "--COLORS=";
constexpr std::string_view kFromSwitch = "--FROM=";
constexpr std::string_view kToSwitch = "--TO=";
constexpr std::string_view kTrackSwitch = "--TRACK";  // and its number, the next argument
constexpr std::string_view kInfoOption = "--info";     // and the song: a form of its own
// The system layer's kind for a script that could not be written whole.
const std::string kCannotWrite = "cannot write output";
// Input and output, then up to one of each switch, and the track's number.
constexpr std::size_t kMostArguments = 11;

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

// What --from and --to accept: the words may come in any of the sets, and a
// script is written for a player that shows UTF-8 or Shift_JIS.
constexpr Encoding kWordEncodings[] = {Encoding::kUtf8, Encoding::kShiftJis, Encoding::kCp1252,
                                       Encoding::kLatin1};
constexpr Encoding kScriptEncodings[] = {Encoding::kUtf8, Encoding::kShiftJis};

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

// The stream for the run's messages: never the one the script goes to.
// With `held`, a diagnostic is kept there instead (a song among many, whose
// lines the collection run prints in their order).
class Console {
 public:
  Console(Platform& platform, bool scriptOnStdout, std::string* held = nullptr)
      : platform_(platform), scriptOnStdout_(scriptOnStdout), held_(held) {}

  Encoding ConsoleEncoding() const {
    return platform_.ConsoleWantsUtf8() ? Encoding::kUtf8 : Encoding::kShiftJis;
  }
  void Message(std::string_view bytes) {
    if (scriptOnStdout_) {
      platform_.WriteStderr(bytes);
    } else {
      platform_.WriteStdout(bytes);
    }
  }
  void Diagnostic(std::string_view text) {
    if (held_ != nullptr) {
      held_->assign(text);
      return;
    }
    platform_.WriteStderr(std::string("lyraskein: ").append(text).append("\n"));
  }

 private:
  Platform& platform_;
  bool scriptOnStdout_;
  std::string* held_;
};

std::string NothingToConvert(const std::string& inputPath) {
  return inputPath + ": nothing to convert: no lyric, text or time-signature event";
}

// The unexpected failure's report, naming the input, and its line where the
// stop points into an event list. A failure of the system names its own file.
std::string FailureReport(const RunStop& stop, const std::string& inputPath,
                          std::string_view input) {
  std::string report;
  if (stop.failureKind == "invalid MIDI file") {
    report = inputPath + ": ";
  } else if (!IsMidiFile(input)) {
    if (const std::int64_t line = LineOf(input, stop.offending); line > 0) {
      report = inputPath + ":" + std::to_string(line) + ": ";
    }
  }
  return report + stop.failureKind + ": " + stop.message;
}

// What a lenient reading passed over: the script is written all the same.
void Warn(const PreparedSong& song, const std::string& inputPath, Console& console) {
  for (const std::string& warning : song.warnings) console.Diagnostic(inputPath + ": " + warning);
}

int Report(const RunStop& stop, const RunSettings& settings, std::string_view input,
           Console& console) {
  if (stop.kind == RunStop::Kind::kUnexpected) {
    console.Diagnostic(FailureReport(stop, settings.inputPath, input));
    return kExitUnexpected;
  }
  // A reader says why there is nothing to convert; the input is named here.
  std::string detail = stop.message;
  if (stop.fatal == Fatal::kNoLyrics) {
    detail = detail.empty() ? NothingToConvert(settings.inputPath) : settings.inputPath + ": " + detail;
  }
  if (!detail.empty()) console.Diagnostic(detail);
  console.Message(FatalMessage(stop.fatal, console.ConsoleEncoding()));
  return kExitFatal;
}

// Runs `step`, which reads `input` (held or streamed); an input that
// changed meanwhile is reported as that, whatever its changed bytes led to.
template <typename Input, typename Step>
void WhileReading(const Input& input, Step step) {
  try {
    step();
  } catch (const RunStop&) {
    input.CheckUnchanged();
    throw;
  }
  input.CheckUnchanged();
}

// The song's words in `to`, with a word on standard error for any character
// the set could not hold (unless `reported`: a run already said it).
void Recode(PreparedSong& song, const RunSettings& settings, Encoding to, Platform& platform,
            Console& console, bool reported) {
  const std::unique_ptr<TextConverter> converter = platform.OpenConverter(song.encoding, to);
  if (!converter) {
    UnexpectedFailure("cannot convert", "this system converts no text from " +
                                            std::string(NameOf(song.encoding)) + " to " +
                                            std::string(NameOf(to)));
  }
  const std::size_t replaced = RecodeSong(song, to, *converter);
  if (replaced != 0 && !reported) {
    console.Diagnostic(settings.inputPath + ": " + std::to_string(replaced) +
                       (replaced == 1 ? " character of the words has" : " characters of the words have") +
                       " no " + std::string(NameOf(to)) + " form and became \"?\"");
  }
}

[[noreturn]] void CannotCreate(const std::string& outputPath, const std::string& whyNot) {
  FatalStop(Fatal::kWriteError, outputPath + ": cannot create the script: " + whyNot);
}

// Writes the script of `song`, and returns it written but not yet in its
// place (Commit); `check` is the input's check, for a table that views it.
template <typename Check>
std::unique_ptr<OutputFile> WriteSong(const PreparedSong& song, const RunSettings& settings,
                                      Platform& platform, const Check& check) {
  // A song named as the output is a slip of the hand (two songs meant as a
  // list), and the song would be lost to it.
  constexpr std::size_t kMidiSignatureSize = 12;
  if (!settings.outputPath.empty() &&
      IsMidiFile(platform.ReadStart(settings.outputPath, kMidiSignatureSize))) {
    CannotCreate(settings.outputPath, "it is a song (a MIDI or karaoke file), not a script");
  }
  std::string whyNot;
  std::unique_ptr<OutputFile> output =
      platform.CreateOutput(settings.outputPath, settings.inputPath, whyNot);
  if (!output) CannotCreate(settings.outputPath, whyNot);
  // No script made from changed bytes is kept.
  WhileReading(check, [&] { WriteScript(song, settings.script, *output); });
  return output;
}

// How the song of `size` bytes is read: a large one's texts go to large
// pages.
ReadOptions ReadingOf(const RunSettings& settings, std::uint64_t size) {
  ReadOptions read = settings.read;
  if (size >= kLargePagesInput) read.memory = &LargePageBlocks();
  return read;
}

// A large input, streamed: no memory in proportion to it. Nothing written,
// where the run must read the input whole instead: for a fault in a line of
// an event list, whose report gives the line.
std::unique_ptr<OutputFile> ConvertStreamed(const RunSettings& settings, InputStream& input,
                                            Platform& platform, Console& console,
                                            bool& recodeReported) {
  struct NoCheck {
    void CheckUnchanged() const {}
  };
  try {
    PreparedSong song;
    WhileReading(input, [&] { song = PrepareSong(input, ReadingOf(settings, input.Size())); });
    Warn(song, settings.inputPath, console);
    if (settings.to) {
      Recode(song, settings, *settings.to, platform, console, false);
      recodeReported = true;
    }
    // The table holds copies of all it keeps: the stream is done with.
    return WriteSong(song, settings, platform, NoCheck{});
  } catch (const RunStop& stop) {
    if (stop.kind == RunStop::Kind::kUnexpected && !stop.offending.empty()) return nullptr;
    throw;
  }
}

// The script of the song, written but not yet in its place (Commit).
std::unique_ptr<OutputFile> Convert(const RunSettings& settings, InputBuffer& input,
                                    Platform& platform, Console& console) {
  bool recodeReported = false;
  if (const std::unique_ptr<InputStream> stream = platform.StreamInput(settings.inputPath)) {
    if (std::unique_ptr<OutputFile> script =
            ConvertStreamed(settings, *stream, platform, console, recodeReported)) {
      return script;
    }
  }
  input = platform.MapInput(settings.inputPath);
  PreparedSong song;
  WhileReading(input, [&] {
    song = PrepareSong(input.View(), ReadingOf(settings, input.View().size()));
    if (settings.to) Recode(song, settings, *settings.to, platform, console, recodeReported);
  });
  Warn(song, settings.inputPath, console);
  // The table views the input.
  return WriteSong(song, settings, platform, input);
}

// `report` as a line about the song at `inputPath`: it names the song first.
std::string AboutSong(const std::string& inputPath, std::string report) {
  if (report.starts_with(inputPath + ":")) return report;
  return inputPath + ": " + report;
}

// --info: what the song holds and which words a conversion takes, in
// English, on standard output; nothing is written.
std::string InfoText(const std::string& path, const SongSummary& song) {
  std::string text = path;
  if (!song.midi) {
    const EventListSummary& list = song.events;
    return text.append(": an event list\n")
        .append("lyric events:    " + std::to_string(list.lyrics) + "\n")
        .append("text events:     " + std::to_string(list.texts) + "\n")
        .append("time signatures: " + std::to_string(list.signatures) + "\n")
        .append("words from:      " + std::string(list.lyricMode ? "lyric" : "text") + " events\n")
        .append("length:          " + std::to_string(list.measures) + " measures\n");
  }
  const MidiSummary& midi = song.midiFile;
  text.append(": a MIDI file, format " + std::to_string(midi.format) + ", " +
              std::to_string(midi.ticksPerQuarter) + " ticks per quarter note, " +
              std::to_string(midi.tracks.size()) + (midi.tracks.size() == 1 ? " track" : " tracks"));
  if (static_cast<std::size_t>(midi.trackCount) != midi.tracks.size()) {
    text.append(" (its header counts " + std::to_string(midi.trackCount) + ")");
  }
  text.append("\n");
  if (!midi.title.empty()) text.append("title:  ").append(midi.title).append("\n");
  text.append("length: " + std::to_string(midi.measures) +
              (midi.measures == 1 ? " measure\n" : " measures\n"));
  text.append("meters:");
  if (midi.meters.empty()) text.append(" 4/4 (none given)");
  for (std::size_t i = 0; i < midi.meters.size(); ++i) {
    const MidiMeter& meter = midi.meters[i];
    text.append(i == 0 ? " " : ", ")
        .append(std::to_string(meter.numerator) + "/" + std::to_string(meter.denominator) +
                " from measure " + std::to_string(meter.measure));
  }
  text.append("\n");
  if (midi.chosenTrack == 0) {
    text.append("words:  none; no track holds a lyric or text event with a word\n");
  } else {
    text.append("words:  track " + std::to_string(midi.chosenTrack) + ", " +
                (midi.chosenLyric ? "lyric" : "text") + " events (--track N takes another)\n");
  }
  text.append("\n  track  lyric   text  set        name\n");
  for (std::size_t i = 0; i < midi.tracks.size(); ++i) {
    const MidiTrackSummary& track = midi.tracks[i];
    const auto column = [](std::string value, std::size_t width) {
      return std::string(value.size() < width ? width - value.size() : 0, ' ') + value;
    };
    const std::string set =
        track.lyricSyllables + track.textSyllables == 0 ? std::string()
        : track.encoding                               ? std::string(NameOf(*track.encoding))
                                                       : std::string("ascii");
    std::string row = std::string(i + 1 == midi.chosenTrack ? "* " : "  ") +
                      column(std::to_string(i + 1), 5) +
                      column(std::to_string(track.lyricSyllables), 7) +
                      column(std::to_string(track.textSyllables), 7) + "  " + set +
                      std::string(set.size() < 10 ? 11 - set.size() : 1, ' ');
    row.append(track.name);
    row.erase(row.find_last_not_of(' ') + 1);
    text.append(row).append("\n");
  }
  return text;
}

int ShowInfo(const RunSettings& settings, InputBuffer& input, Platform& platform,
             Console& console) {
  input = platform.MapInput(settings.inputPath);
  SongSummary song;
  WhileReading(input, [&] { song = DescribeSong(input.View()); });
  if (song.midi) {
    for (const std::string& warning : song.midiFile.warnings) {
      console.Diagnostic(settings.inputPath + ": " + warning);
    }
  }
  platform.WriteStdout(InfoText(settings.inputPath, song));
  return kExitSuccess;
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
                "/kar or --kar, /karaoke or --karaoke, --colors=WAITING,SUNG, /ruby or --ruby, "
                "--from=ENCODING, --to=ENCODING, --track N)");
    }
  }
  if (colorsGiven && !karaokeGiven) ShowUsage("--colors= colours the karaoke display: give --karaoke too");
  settings.script.NoHyphen = noHyphenGiven;
  // The karaoke display lays the song out in its own lines.
  settings.read.karaokeLayout = karGiven || karaokeGiven;
  settings.read.syllables = karaokeGiven;
  settings.script.karaoke = karaokeGiven;
  settings.read.ruby = rubyGiven;
}

SongOutcome ConvertSong(const RunSettings& settings, Platform& platform) {
  SongOutcome outcome;
  std::string note;
  Console console(platform, false, &note);
  InputBuffer input;  // outlives the stops that point into it
  try {
    outcome.script = Convert(settings, input, platform, console);
    outcome.script->Finish();
    if (!note.empty()) outcome.report = AboutSong(settings.inputPath, note);
    return outcome;
  } catch (const RunStop& stop) {
    if (stop.kind == RunStop::Kind::kFatal && stop.fatal == Fatal::kNoLyrics) {
      outcome.kind = SongOutcome::Kind::kNoWords;
      outcome.report = stop.message.empty() ? NothingToConvert(settings.inputPath) : stop.message;
    } else if (stop.kind == RunStop::Kind::kFatal && stop.fatal == Fatal::kWriteError) {
      outcome.kind = SongOutcome::Kind::kNotWritten;
      outcome.report = stop.message;
    } else if (stop.kind == RunStop::Kind::kUnexpected && stop.failureKind == kCannotWrite) {
      outcome.kind = SongOutcome::Kind::kNotWritten;
      outcome.report = stop.failureKind + ": " + stop.message;
    } else {
      outcome.kind = SongOutcome::Kind::kDamaged;
      outcome.report = stop.kind == RunStop::Kind::kUnexpected
                           ? FailureReport(stop, settings.inputPath, input.View())
                           : stop.message;
    }
  } catch (const std::bad_alloc&) {
    outcome.kind = SongOutcome::Kind::kDamaged;
    outcome.report = "out of memory: the input is too large";
  } catch (const std::exception& error) {
    outcome.kind = SongOutcome::Kind::kDamaged;
    outcome.report = "internal error: " + std::string(error.what());
  }
  outcome.script.reset();
  outcome.report = AboutSong(settings.inputPath, std::move(outcome.report));
  return outcome;
}

CollectionSettings ParseCollectionCommandLine(const std::vector<std::string>& args,
                                              Platform& platform) {
  CollectionSettings settings;
  const std::vector<std::string> switches = TakeCollectionArguments(args, platform, settings.options);
  TakeSwitches(switches, settings.each);
  return settings;
}

int RunCollection(const std::vector<std::string>& args, Platform& platform) {
  CollectionSettings settings;
  try {
    settings = ParseCollectionCommandLine(args, platform);
  } catch (const RunStop& stop) {
    Console console(platform, false);
    return Report(stop, settings.each, {}, console);
  }
  // Each song as the one-file form given only the song converts it.
  class BesideEach : public SongConversion {
   public:
    BesideEach(const RunSettings& each, Platform& platform) : each_(each), platform_(platform) {}
    std::string ScriptOf(const std::string& song) const override { return ScriptPathBeside(song); }
    SongOutcome Convert(const std::string& song, const std::string& script) const override {
      RunSettings settings = each_;
      settings.inputPath = song;
      settings.outputPath = script;
      return ConvertSong(settings, platform_);
    }

   private:
    const RunSettings& each_;
    Platform& platform_;
  };
  return RunSongs(settings.options, BesideEach(settings.each, platform), platform);
}

std::int64_t LineOf(std::string_view input, std::string_view at) {
  // Only when a run fails: a count from the start is no cost worth avoiding.
  const std::less<const char*> before;
  const char* begin = input.data();
  const char* end = begin + input.size();
  if (at.data() == nullptr || before(at.data(), begin) || !before(at.data(), end)) return 0;
  std::int64_t line = 1;
  for (const char* p = begin; p != at.data(); ++p) {
    if (*p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n'))) ++line;
  }
  return line;
}

int RunLyraskein(const std::vector<std::string>& args, Platform& platform) {
  // An empty output path sends the script to standard output; no message may
  // land among its lines.
  Console console(platform, args.size() >= 2 && args[1].empty());
  if (!args.empty() && args[0] == kAllSwitch) return RunCollection(args, platform);
  RunSettings settings;
  InputBuffer input;  // outlives the stops that point into it
  try {
    settings = ParseCommandLine(args, platform);
    switch (settings.action) {
      case RunSettings::Action::kShowHelp:
        platform.WriteStdout(HelpText(console.ConsoleEncoding()));
        return kExitSuccess;
      case RunSettings::Action::kShowVersion:
        platform.WriteStdout(VersionText());
        return kExitSuccess;
      case RunSettings::Action::kShowInfo:
        return ShowInfo(settings, input, platform, console);
      case RunSettings::Action::kConvert:
        break;
    }
    try {
      Convert(settings, input, platform, console)->Commit();
      return kExitSuccess;
    } catch (RunStop& stop) {
      // A reader finds a wrong command line of its own (a --track the song
      // lacks): the report names the song.
      if (stop.kind == RunStop::Kind::kFatal && stop.fatal == Fatal::kUsage) {
        stop.message = settings.inputPath + ": " + stop.message;
      }
      throw;
    }
  } catch (const RunStop& stop) {
    return Report(stop, settings, input.View(), console);
  } catch (const std::bad_alloc&) {
    console.Diagnostic("out of memory: the input is too large");
    return kExitUnexpected;
  } catch (const std::exception& error) {
    console.Diagnostic("internal error: " + std::string(error.what()));
    return kExitUnexpected;
  }
}

}  // namespace lyraskein
