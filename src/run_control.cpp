#include "run_control.h"

#include <new>

#include "midi_file.h"
#include "shared.h"
#include "wrd_writer.h"

namespace lyraskein {

namespace {

// 使用方法: Lyraskein  <入力タブ区切りテキストファイル>  <出力WRDファイル>  [/nohyphen]
constexpr std::string_view kUsageLine1 =
    "\x8Eg\x97p\x95\xFB\x96@: Lyraskein  <\x93\xFC\x97\xCD\x83^\x83u\x8B\xE6\x90\xD8\x82\xE8\x83"
    "e\x83L\x83X\x83g\x83t\x83@\x83"
    "C\x83\x8B>  "
    "<\x8Fo\x97\xCDWRD\x83t\x83@\x83"
    "C\x83\x8B>  [/nohyphen]";

// （"/nohyphen"は行末にハイフンを付けないオプションです）
constexpr std::string_view kUsageLine2 =
    "\x81i\x22/nohyphen\x22\x82\xCD\x8Ds\x96\x96\x82\xC9\x83n\x83"
    "C\x83t\x83\x93\x82\xF0\x95t\x82\xAF\x82\xC8\x82\xA2\x83I\x83v\x83V\x83\x87\x83\x93\x82\xC5"
    "\x82\xB7\x81j";

// WRDファイルの書き込みでエラーが発生しました。
constexpr std::string_view kWriteErrorMessage =
    "WRD\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xC5\x83G\x83\x89\x81[\x82\xAA\x94\xAD"
    "\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B";

constexpr std::string_view kNoHyphenSwitch = "/NOHYPHEN";
constexpr std::string_view kKaraokeSwitch = "/KAR";
constexpr std::string_view kKaraokeLongSwitch = "--KAR";
// Input and output, then up to one of each switch.
constexpr std::size_t kMostArguments = 4;

[[noreturn]] void ShowUsage() { FatalStop(UsageText()); }

std::string AsciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Collects the script in memory, for ConvertEventList.
class StringSink : public ScriptSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void Write(std::string_view bytes) override { out_ += bytes; }

 private:
  std::string& out_;
};

void Prepare(RunContext& run, std::string_view input) {
  // The events go straight from the reader into the table, never all held at once.
  MeasureTableBuilder builder;
  if (IsMidiFile(input)) {
    // A MIDI file always brings its own line layout.
    run.MeasureCount = ReadMidiEvents(input, run.texts, builder);
  } else {
    run.LyricMode = DetectLyricMode(input);
    run.MeasureCount = ReadEvents(input, run.LyricMode, run.settings.karaokeLayout, builder);
  }
  run.table = builder.Finish(run.MeasureCount);
  run.MaxLyricWidth = ComputeMaxLyricWidth(run.table);
}

}  // namespace

std::string UsageText() {
  return std::string(kUsageLine1) + std::string(kLineEnd) + std::string(kUsageLine2) +
         std::string(kLineEnd);
}

RunSettings ParseCommandLine(const std::vector<std::string>& args, Platform& platform) {
  if (args.size() < 2 || args.size() > kMostArguments) ShowUsage();
  if (!platform.IsExistingFile(args[0])) ShowUsage();
  RunSettings settings;
  // Each switch once, in any order; a lone empty third argument stands for none.
  bool noHyphenGiven = false;
  bool karaokeGiven = false;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string word = AsciiUpper(args[i]);
    if (word == kNoHyphenSwitch && !noHyphenGiven) {
      noHyphenGiven = true;
    } else if ((word == kKaraokeSwitch || word == kKaraokeLongSwitch) && !karaokeGiven) {
      karaokeGiven = true;
    } else if (!word.empty() || args.size() != 3) {
      ShowUsage();
    }
  }
  settings.NoHyphen = noHyphenGiven;
  settings.karaokeLayout = karaokeGiven;
  settings.inputPath = args[0];
  settings.outputPath = args[1];
  return settings;
}

void PrepareConversion(RunContext& run) { Prepare(run, run.input.View()); }

std::string ConvertEventList(std::string_view input, bool noHyphen, bool karaokeLayout) {
  RunContext run;
  run.settings.NoHyphen = noHyphen;
  run.settings.karaokeLayout = karaokeLayout;
  Prepare(run, input);
  std::string script;
  StringSink sink(script);
  WriteWrdScript(run.table, run.MaxLyricWidth, noHyphen, sink);
  return script;
}

int RunLyraskein(const std::vector<std::string>& args, Platform& platform) {
  try {
    RunContext run;
    run.settings = ParseCommandLine(args, platform);
    run.input = platform.MapInput(run.settings.inputPath);
    // An input that changed while it was read is reported as that, whatever
    // its changed bytes led to, and no script made from it is kept.
    const auto readingInput = [&run](auto step) {
      try {
        step();
      } catch (const RunStop&) {
        run.input.CheckUnchanged();
        throw;
      }
      run.input.CheckUnchanged();
    };
    readingInput([&run] { PrepareConversion(run); });
    std::unique_ptr<OutputFile> output =
        platform.CreateOutput(run.settings.outputPath, run.settings.inputPath);
    if (!output) FatalStop(std::string(kWriteErrorMessage) + std::string(kLineEnd));
    readingInput([&] { WriteWrdScript(run.table, run.MaxLyricWidth, run.settings.NoHyphen, *output); });
    output->Commit();
    return kExitSuccess;
  } catch (const RunStop& stop) {
    if (stop.kind == RunStop::Kind::kFatal) {
      platform.WriteStdout(stop.consoleText);
      return kExitFatal;
    }
    platform.WriteStderr("lyraskein: " + stop.failureKind + ": " + stop.message +
                         std::string(kLineEnd));
    return kExitUnexpected;
  } catch (const std::bad_alloc&) {
    platform.WriteStderr("lyraskein: out of memory: the input is too large" +
                         std::string(kLineEnd));
    return kExitUnexpected;
  } catch (const std::exception& error) {
    platform.WriteStderr("lyraskein: internal error: " + std::string(error.what()) +
                         std::string(kLineEnd));
    return kExitUnexpected;
  }
}

}  // namespace lyraskein
