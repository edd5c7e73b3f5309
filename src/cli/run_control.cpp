#include "cli/run_control.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <span>

#include "base/encodings.h"
#include "cli/help_text.h"
#include "cli/info_text.h"
#include "cli/messages.h"
#include "cli/script_paths.h"
#include "cli/stop_outcome.h"
#include "song/song.h"
#include "system/large_pages.h"

namespace lyraskein {

namespace {

// The stream for the run's messages: never the one the script goes to.
// With `held`, a diagnostic is kept there instead (a song among many, whose
// lines the collection run prints in their order).
class Console {
 public:
  Console(PlatformConsole& platform, bool scriptOnStdout, std::string* held = nullptr)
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
    platform_.WriteStderr(DiagnosticLine(text));
  }

 private:
  PlatformConsole& platform_;
  bool scriptOnStdout_;
  std::string* held_;
};

// An UltraStar song whose melody leaves many syllables free is written
// too, with a word on how many.
void TellFreestyle(const PreparedSong& song, const std::string& inputPath, Console& console) {
  const MelodyFacts& melody = song.melody;
  if (song.format == OutputFormat::kUltraStar && melody.freestyle * 4 > melody.syllables) {
    console.Diagnostic(inputPath + ": " + std::to_string(melody.freestyle) + " of " +
                       std::to_string(melody.syllables) +
                       " syllables have no melody note under them and are freestyle (F), "
                       "scored by no game; --melody N names the track they are sung to");
  }
}

// The file name without its folder and extension: "song" for "a/song.kar".
std::string StemOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// The folder `path` is in; empty for none named.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// What a lenient reading passed over, told once the song is read: the
// script is written all the same. A reading that stops tells nothing of it.
class DamageTold : public MidiDamageReporter {
 public:
  void PassedOver(const MidiDamage& damage) override { lines_.push_back(DamageWords(damage)); }
  void Tell(const std::string& inputPath, Console& console) const {
    for (const std::string& line : lines_) console.Diagnostic(inputPath + ": " + line);
  }

 private:
  std::vector<std::string> lines_;
};

// `text` readable in any console: ASCII as it is, any other byte as \xHH.
std::string Escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += c;
    } else {
      shown.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xF]);
    }
  }
  return shown;
}

// Words not in the set --from named: where the first stray byte is, so
// that the user can see which set they are in. They are kept as bytes, or
// become "?" in another set.
// With `recoded`, the words go into another set (or are made valid UTF-8),
// where each stray byte becomes "?".
void TellStrays(const PreparedSong& song, const RunSettings& settings, bool recoded,
                Console& console) {
  const StrayWords& strays = song.strays;
  if (strays.bytes == 0) return;
  const std::string set(NameOf(song.encoding));
  const std::string_view who = settings.read.from ? " as --from says" : " as the file says";
  console.Diagnostic(settings.inputPath + ": the words are not " + set + std::string(who) +
                     ": byte " + std::to_string(strays.firstByte + 1) + " of \"" +
                     Escaped(strays.firstText) + "\" (measure " + std::to_string(strays.measure) +
                     ") starts no " + set + " character; " + std::to_string(strays.bytes) +
                     (strays.bytes == 1 ? " such byte" : " such bytes") +
                     (recoded ? " became \"?\"" : " kept as they are"));
}

// The set the words are written in: the one --to names, else the one the
// format requires.
std::optional<Encoding> WrittenEncoding(const RunSettings& settings, const PreparedSong& song) {
  if (settings.to) return settings.to;
  return RequiredEncoding(song);
}

// Shows what the run stopped with and returns its exit status.
int Show(const StopOutcome& outcome, Console& console) {
  if (!outcome.report.empty()) console.Diagnostic(outcome.report);
  if (outcome.message) console.Message(FatalMessage(*outcome.message, console.ConsoleEncoding()));
  return outcome.status;
}

// Runs `step`, which reads `input` (held or streamed); an input that
// changed meanwhile is reported as that, whatever its changed bytes led to.
// A stop that points into an input held whole goes on with its line.
template <typename Input, typename Step>
void WhileReading(const Input& input, Step step) {
  try {
    step();
  } catch (const RunStop& stop) {
    input.CheckUnchanged();
    if constexpr (requires { input.View(); }) {
      if (stop.offset != kNoOffset) throw StopInLine{stop, LineOf(input.View(), stop.offset)};
    }
    throw;
  }
  input.CheckUnchanged();
}

// The song's words in `to`, with a word on standard error for any character
// the set could not hold (unless `reported`: a run already said it).
void Recode(PreparedSong& song, const RunSettings& settings, Encoding to, PlatformConsole& sets,
            Console& console, bool reported) {
  const std::unique_ptr<TextConverter> converter = sets.OpenConverter(song.encoding, to);
  if (!converter) {
    UnexpectedFailure(Failure::kCannotConvert, "this system converts no text from " +
                                                   std::string(NameOf(song.encoding)) + " to " +
                                                   std::string(NameOf(to)));
  }
  // Bytes that are no character of the song's set were told of already.
  const std::size_t strays = song.strays.bytes;
  const std::size_t recoded = RecodeSong(song, to, *converter);
  const std::size_t replaced = recoded > strays ? recoded - strays : 0;
  if (replaced != 0 && !reported) {
    console.Diagnostic(
        settings.inputPath + ": " + std::to_string(replaced) +
        (replaced == 1 ? " character of the words has" : " characters of the words have") + " no " +
        std::string(NameOf(to)) + " form and became \"?\"");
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
  if (!settings.outputPath.empty() &&
      IsSongFile(platform.ReadStart(settings.outputPath, kSongSignatureSize))) {
    CannotCreate(settings.outputPath, "it is a song (a MIDI or karaoke file), not a script");
  }
  if (song.format == OutputFormat::kUltraStar && !settings.outputPath.empty()) {
    // Only a song file this program wrote is written over: an event list
    // NAME.txt, say, stays as it is.
    const std::string start = platform.ReadStart(settings.outputPath, 64);
    if (platform.Inspect(settings.outputPath).kind != PathInfo::Kind::kMissing &&
        !IsOwnUltraStarFile(start)) {
      CannotCreate(settings.outputPath,
                   "it is there, and it is no UltraStar song lyraskein wrote; it is kept");
    }
    // The song's own folder, where the games look for its files.
    const std::string folder = FolderOf(settings.outputPath);
    std::string whyNot;
    if (!folder.empty() && platform.Inspect(folder).kind == PathInfo::Kind::kMissing &&
        !platform.MakeFolder(folder, whyNot)) {
      CannotCreate(settings.outputPath, "cannot make its folder: " + whyNot);
    }
  }
  if (settings.colorsGiven && !song.karaoke) {
    FatalStop(Fatal::kUsage,
              "--colors= colours the karaoke display, which an event list gets "
              "with --karaoke");
  }
  // From here a temporary file stands beside the script: an interrupt must
  // leave the run the time to take it away (RunLyraskein).
  if (!settings.outputPath.empty()) platform.CatchInterrupts();
  std::string whyNot;
  std::unique_ptr<OutputFile> output =
      platform.CreateOutput(settings.outputPath, settings.inputPath, whyNot);
  if (!output) CannotCreate(settings.outputPath, whyNot);
  // No script made from changed bytes is kept.
  ScriptOptions options = settings.script;
  options.maker = MakerName();
  // The audio an UltraStar song names lies beside it, under its name.
  const std::string audio =
      StemOf(settings.outputPath.empty() ? settings.inputPath : settings.outputPath) + ".ogg";
  const std::string title = StemOf(settings.inputPath);
  options.audio = audio;
  options.fallbackTitle = title;
  WhileReading(check, [&] { WriteScript(song, options, *output); });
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
    DamageTold damage;
    WhileReading(input, [&] {
      ReadOptions read = ReadingOf(settings, input.Size());
      read.damage = &damage;
      song = PrepareSong(input, read);
    });
    damage.Tell(settings.inputPath, console);
    TellFreestyle(song, settings.inputPath, console);
    const std::optional<Encoding> to = WrittenEncoding(settings, song);
    TellStrays(song, settings, to.has_value(), console);
    if (to) {
      Recode(song, settings, *to, platform, console, false);
      recodeReported = true;
    }
    // The table holds copies of all it keeps: the stream is done with.
    return WriteSong(song, settings, platform, NoCheck{});
  } catch (const RunStop& stop) {
    if (stop.kind == RunStop::Kind::kUnexpected && stop.offset != kNoOffset) return nullptr;
    throw;
  }
}

// The script of the song, written but not yet in its place (Commit).
std::unique_ptr<OutputFile> Convert(const RunSettings& settings, Platform& platform,
                                    Console& console) {
  bool recodeReported = false;
  OpenedInput opened = platform.OpenInput(settings.inputPath);
  if (opened.stream) {
    if (std::unique_ptr<OutputFile> script =
            ConvertStreamed(settings, *opened.stream, platform, console, recodeReported)) {
      return script;
    }
    opened.whole = platform.MapInput(settings.inputPath);
  }
  const InputBuffer input = std::move(opened.whole);
  PreparedSong song;
  DamageTold damage;
  WhileReading(input, [&] {
    ReadOptions read = ReadingOf(settings, input.View().size());
    read.damage = &damage;
    song = PrepareSong(input.View(), read);
    const std::optional<Encoding> to = WrittenEncoding(settings, song);
    if (!recodeReported) TellStrays(song, settings, to.has_value(), console);
    if (to) {
      Recode(song, settings, *to, platform, console, recodeReported);
    }
  });
  damage.Tell(settings.inputPath, console);
  TellFreestyle(song, settings.inputPath, console);
  // The table views the input.
  return WriteSong(song, settings, platform, input);
}

// `report` as a line about the song at `inputPath`: it names the song first.
std::string AboutSong(const std::string& inputPath, std::string report) {
  if (report.starts_with(inputPath + ":")) return report;
  return inputPath + ": " + report;
}

int ShowInfo(const RunSettings& settings, Platform& platform, Console& console) {
  const InputBuffer input = platform.MapInput(settings.inputPath);
  SongSummary song;
  DamageTold damage;
  WhileReading(input, [&] { song = DescribeSong(input.View(), &damage); });
  damage.Tell(settings.inputPath, console);
  TerminalText shown(console.ConsoleEncoding(), platform);
  platform.WriteStdout(InfoText(settings.inputPath, song, shown));
  return kExitSuccess;
}

}  // namespace

SongOutcome ConvertSong(const RunSettings& settings, Platform& platform) {
  SongOutcome outcome;
  std::string note;
  Console console(platform, false, &note);
  try {
    outcome.script = Convert(settings, platform, console);
    outcome.script->Finish();
    if (!note.empty()) outcome.report = AboutSong(settings.inputPath, note);
    return outcome;
  } catch (...) {
    const StopOutcome stopped = CaughtOutcome(settings.inputPath);
    outcome.kind = stopped.songEnd;
    outcome.report = stopped.report;
  }
  outcome.script.reset();
  outcome.report = AboutSong(settings.inputPath, std::move(outcome.report));
  return outcome;
}

int RunCollection(const std::vector<std::string>& args, Platform& platform) {
  CollectionSettings settings;
  try {
    settings = ParseCollectionCommandLine(args, platform);
  } catch (const RunStop& stop) {
    Console console(platform, false);
    return Show(OutcomeOf(stop, {}), console);
  }
  // Each song as the one-file form given only the song converts it.
  class BesideEach : public SongConversion {
   public:
    BesideEach(const RunSettings& each, Platform& platform) : each_(each), platform_(platform) {}
    std::string ScriptOf(const std::string& song) const override {
      return ScriptPathBeside(song, each_.read.format);
    }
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

int RunLyraskein(const std::vector<std::string>& args, Platform& platform) {
  // An empty output path sends the script to standard output; no message may
  // land among its lines.
  Console console(platform, args.size() >= 2 && args[1].empty());
  // --help and --version win over --all too.
  if (IsCollectionCommandLine(args) && !HelpOrVersionAsked(args)) {
    return RunCollection(args, platform);
  }
  RunSettings settings;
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
        return ShowInfo(settings, platform, console);
      case RunSettings::Action::kConvert:
        break;
    }
    std::unique_ptr<OutputFile> script = Convert(settings, platform, console);
    if (platform.Interrupted()) {
      // The old script stays, and the new one's temporary file goes with it.
      script.reset();
      return platform.EndInterrupted();
    }
    script->Commit();
    return kExitSuccess;
  } catch (...) {
    // A stop from the song (a --track it lacks) is about the song; one from
    // the command line comes before there is one.
    return Show(CaughtOutcome(settings.inputPath), console);
  }
}

}  // namespace lyraskein
