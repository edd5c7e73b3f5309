// The program's entry: command line, the phases of a conversion in their
// order, and the one place where every failure becomes output and a status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "measure_table.h"
#include "platform.h"
#include "shared.h"
#include "text_converter.h"

namespace lyraskein {

struct RunSettings {
  enum class Action { kConvert, kShowHelp, kShowVersion };
  Action action = Action::kConvert;
  std::string inputPath;
  std::string outputPath;       // empty: standard output
  bool karaokeLayout = false;   // the song's own lines: always for MIDI files
  // Given names keep their established spelling, here and in PreparedSong.
  bool NoHyphen = false;
  std::optional<Encoding> from;  // the words' character set; guessed when not given
  std::optional<Encoding> to;    // the script's; the words' own when not given
};

// A song read and tabled, ready to be written (every phase but the writing).
// Its table views the input it was made from, which must outlive it.
struct PreparedSong {
  TextArena texts;  // texts the readers make, viewed by the table
  bool LyricMode = false;
  std::int32_t MeasureCount = 0;
  MeasureTable table;
  Encoding encoding = Encoding::kShiftJis;  // of the table's texts
  std::int64_t MaxLyricWidth = 0;
};

// Validates the arguments (without the program name). A bad command line, or
// an input that is no existing file, makes the fatal stop Fatal::kUsage, its
// detail saying what was wrong.
RunSettings ParseCommandLine(const std::vector<std::string>& args, Platform& platform);

// The script's path for a run given only its input: the input's name with
// its extension (if any) replaced by ".wrd", in the input's folder.
std::string ScriptPathBeside(const std::string& inputPath);

// Reads `input` (a MIDI file or an event list) into the table the writer
// needs, its words taken to be in `from` or, without it, in the character
// set they look like. Stops the run as the readers and the table do.
PreparedSong PrepareSong(std::string_view input, bool karaokeLayout,
                         std::optional<Encoding> from = std::nullopt);
// The same for an input read as a stream; the table keeps no view of it.
// A fault in a line of an event list gives no line to report: the run then
// reads the input whole.
PreparedSong PrepareSong(InputStream& input, bool karaokeLayout,
                         std::optional<Encoding> from = std::nullopt);

// Turns the song's words into `to` by `converter` (from the song's own set to
// `to`), for a player that shows that set. Returns how many characters `to`
// could not hold, each now a "?".
std::size_t RecodeSong(PreparedSong& song, Encoding to, TextConverter& converter);

// The line (from 1) of `input` that `at` points into: CR LF, LF and a lone
// CR each end a line. 0 when `at` does not point into `input`.
std::int64_t LineOf(std::string_view input, std::string_view at);

// Runs the program and returns its exit status; all console output goes
// through `platform`.
int RunLyraskein(const std::vector<std::string>& args, Platform& platform);

}  // namespace lyraskein
