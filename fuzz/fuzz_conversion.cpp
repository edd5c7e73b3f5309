// libFuzzer target: the whole conversion in memory, on any bytes at all,
// read and tabled once.
//
// The first byte chooses the switches (its lowest bit /nohyphen, the next
// one /kar; the rest, v, the words' set by v % 5, the karaoke display by
// v / 5 % 2, /ruby by v / 10 % 2, and WRD, LRC or ASS by v / 20 % 3); the
// rest is the input, an event list or a MIDI file. A run may end with a RunStop (that is how the
// program ends with status 1 or 217); anything else that escapes, and every sanitizer report, is a
// finding. The script that comes back, its words in the set the program always writes them in
// (UTF-8 for LRC and ASS), is checked for the shape a player relies on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/numbers.h"
#include "base/stop.h"
#include "conversion.h"
#include "reading_helpers.h"
#include "song/song.h"
#include "system/posix/posix_platform.h"

namespace {

// The format allows 99,999 measures of up to 255 beats: a 100-byte input may
// rightly ask for a 400 MB script. That is the writer doing what it is told,
// one beat at a time, and would only slow the search down; such inputs are
// read and tabled in full but not written.
constexpr std::int64_t kMostBeatsWritten = 20000;

[[noreturn]] void Finding(const char* what, std::string_view line) {
  std::fprintf(stderr, "fuzz_conversion: %s: \"%.*s\"\n", what, static_cast<int>(line.size()),
               line.data());
  std::abort();
}

std::int64_t BeatsToWrite(const lyraskein::MeasureTable& table) {
  // So many measures mean so many beats, unless they have none; not worth
  // reading every numerator to find out.
  if (table.measureCount > kMostBeatsWritten) return table.measureCount;
  std::int64_t total = 0;
  for (std::int32_t m = 1; m <= table.measureCount; ++m) {
    std::int32_t beats = 0;
    if (!lyraskein::TryParseInteger(table.MeasureData[static_cast<std::size_t>(m)].Numerator,
                                    beats)) {
      return 0;  // the writer will stop on it before writing a beat
    }
    if (beats > 0) total += beats;
  }
  return total;
}

constexpr std::size_t kLongestLine = 250;

// Every line ends with CR LF and is at most 250 bytes long. Every position
// line is followed by text that a player can't take for a command: one text
// line, or several that go on (ending in ";") up to one that does not, with
// position and page lines between them where the song starts a new line
// inside a beat. Nothing else appears.
void CheckScript(std::string_view script) {
  if (!script.empty() && !script.ends_with("\r\n")) Finding("script without final CR LF", script);
  enum class Next { kCommand, kText, kTextOrCommand } next = Next::kCommand;
  while (!script.empty()) {
    std::size_t end = script.find("\r\n");
    std::string_view line = script.substr(0, end);
    script.remove_prefix(end + 2);
    if (line.find_first_of("\r\n") != std::string_view::npos) Finding("stray line end", line);
    if (line.size() > kLongestLine) Finding("line over 250 bytes", line);
    const bool locate = line.starts_with("@LOCATE(") && line.ends_with(");");
    const bool page = line == "@TCLS(1,1,80,25,0,32);";
    const bool mode = line.starts_with("@WMODE(") && line.ends_with(");");
    if (next == Next::kText || (next == Next::kTextOrCommand && !locate && !page)) {
      if (line.starts_with("@") || line.starts_with("^"))
        Finding("text line read as command", line);
      next = line.ends_with(";") ? Next::kTextOrCommand : Next::kCommand;
      continue;
    }
    if (next == Next::kTextOrCommand) {
      next = locate ? Next::kText : Next::kTextOrCommand;
      continue;
    }
    if (!locate && !page && !mode) Finding("text line without a position line", line);
    if (locate) next = Next::kText;
  }
  if (next != Next::kCommand) Finding("position line without its text", "");
}

// Output bounded by what the input states: a mode line per measure at most,
// and per beat a position line, a text line with one added byte, and a page
// line. Each text is written on one beat only, so all of them together are
// no longer than the input, twice over for the ";" of long texts cut in
// lines; and each new line a text starts inside its beat takes at least one
// byte of the input for a position line, a page line and a ";".
void CheckSize(std::string_view script, std::int64_t measures, std::int64_t beats,
               std::size_t inputSize) {
  constexpr std::int64_t kModeLine = 21;            // "@WMODE(-2147483648);" CR LF, at most
  constexpr std::int64_t kBeatLines = 32 + 3 + 24;  // position, text ends, page
  const auto input = static_cast<std::int64_t>(inputSize);
  const std::int64_t bound = std::max<std::int64_t>(measures, 0) * kModeLine + beats * kBeatLines +
                             2 * input + input * (kBeatLines + 3);
  if (static_cast<std::int64_t>(script.size()) > bound) Finding("script beyond its bound", "");
}

// A karaoke script: lines of at most 250 bytes, each ended by CR LF; its
// commands those of the display, with no position past column 79 or row
// 25; its text lines never read as a command, and each either empty (a
// step) or ending in ";" (none). The last line is a command.
void CheckKaraokeScript(std::string_view script) {
  if (!script.empty() && !script.ends_with(";\r\n"))
    Finding("karaoke script ends in a text", script);
  while (!script.empty()) {
    const std::size_t end = script.find("\r\n");
    if (end == std::string_view::npos) Finding("karaoke script without final CR LF", script);
    const std::string_view line = script.substr(0, end);
    script.remove_prefix(end + 2);
    if (line.size() > kLongestLine) Finding("line over 250 bytes", line);
    if (line.find_first_of("\r\n") != std::string_view::npos) Finding("stray line end", line);
    if (line.starts_with("^")) Finding("text line read as command", line);
    if (line.starts_with("@LOCATE(")) {
      int row = 0;
      int column = 0;
      if (std::sscanf(line.data(), "@LOCATE(%d;%d);", &row, &column) != 2 || row < 1 || row > 25 ||
          column < 1 || column > 79) {
        Finding("position off the display", line);
      }
      continue;
    }
    const bool command =
        line.starts_with("@WMODE(") || line.starts_with("@COLOR(") || line.starts_with("@TCLS(");
    if (command && line.ends_with(");")) continue;
    if (line.starts_with("@")) Finding("unknown command", line);
    if (!line.empty() && !line.ends_with(";")) Finding("text line that waits", line);
  }
}

// LRC or ASS: lines ended by LF alone, and after the header only timed
// lines, or Dialogue lines.
void CheckTimedLyrics(std::string_view file, lyraskein::OutputFormat format) {
  if (!file.ends_with("\n")) Finding("lyrics without a final line end", file);
  if (file.find('\r') != std::string_view::npos) Finding("CR in lyrics", file);
  const std::string_view body =
      format == lyraskein::OutputFormat::kLrc ? "\n[by:" : "\nFormat: Layer,";
  std::size_t at = file.find(body);
  if (at == std::string_view::npos) Finding("lyrics without their header", file);
  at = file.find('\n', at + 1) + 1;
  const std::string_view start = format == lyraskein::OutputFormat::kLrc ? "[" : "Dialogue: 0,";
  for (std::size_t end = 0; at < file.size(); at = end + 1) {
    end = file.find('\n', at);
    const std::string_view line = file.substr(at, end - at);
    if (!line.starts_with(start) ||
        !line.ends_with(format == lyraskein::OutputFormat::kLrc ? ">" : "")) {
      Finding("not a timed line", line);
    }
  }
}

// UltraStar: UTF-8 lines ended by LF alone, the header first, then notes
// and phrase ends with their beats rising, and "E" last.
void CheckUltraStar(std::string_view file) {
  if (!file.starts_with("#VERSION:1.1.0\n")) Finding("UltraStar without its version", file);
  if (file.find('\r') != std::string_view::npos) Finding("CR in an UltraStar file", file);
  if (!file.ends_with("\nE\n")) Finding("UltraStar not ended by E", file);
  bool header = true;
  long long lastBeat = -1;
  for (std::size_t at = 0, end = 0; at < file.size(); at = end + 1) {
    end = file.find('\n', at);
    const std::string_view line = file.substr(at, end - at);
    if (line == "E") break;
    if (header && line.starts_with("#")) {
      if (line.find(':') == std::string_view::npos) Finding("header line without a colon", line);
      continue;
    }
    header = false;
    long long beat = 0;
    long long length = 0;
    int pitch = 0;
    const std::string text(line);
    if (line.starts_with(": ") || line.starts_with("* ") || line.starts_with("F ")) {
      if (std::sscanf(text.c_str() + 2, "%lld %lld %d", &beat, &length, &pitch) != 3 ||
          length <= 0) {
        Finding("note line out of shape", line);
      }
    } else if (line.starts_with("- ")) {
      if (std::sscanf(text.c_str() + 2, "%lld", &beat) != 1)
        Finding("phrase end out of shape", line);
    } else {
      Finding("neither a note nor a phrase end", line);
    }
    if (beat < lastBeat) Finding("UltraStar beats going back", line);
    lastBeat = beat;
  }
}

// The song's words in the set its format requires, by the converter the
// program takes (the system's), as every run does before it writes: what
// is checked is what the program writes.
void RecodeAsTheProgramDoes(lyraskein::PreparedSong& song) {
  const std::optional<lyraskein::Encoding> to = lyraskein::RequiredEncoding(song);
  if (!to) return;
  const std::unique_ptr<lyraskein::TextConverter> converter =
      lyraskein::posix::OpenConverter(song.encoding, *to);
  if (!converter) Finding("the system converts no text to the set required", "");
  lyraskein::RecodeSong(song, *to, *converter);
}

void CheckStop(const lyraskein::RunStop& stop, bool timed, std::size_t inputSize) {
  using Kind = lyraskein::RunStop::Kind;
  // A reader's only expected stop is the one for an input with nothing to
  // convert; and LRC or ASS of an event list, a wrong command line.
  if (stop.kind == Kind::kFatal && stop.fatal != lyraskein::Fatal::kNoLyrics &&
      !(timed && stop.fatal == lyraskein::Fatal::kUsage)) {
    Finding("fatal stop other than nothing to convert", stop.message);
  }
  // A stop points at a byte of the input or at none.
  if (stop.offset != lyraskein::kNoOffset &&
      (stop.offset < 0 || static_cast<std::uint64_t>(stop.offset) >= inputSize)) {
    Finding("stop pointing outside the input", stop.message);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool noHyphen = (data[0] & 1) != 0;
  const bool karaokeLayout = (data[0] & 2) != 0;
  // The words' set guessed, or each of the four given, so that every way of
  // reading characters meets hostile bytes.
  const int encodingChoice = (data[0] >> 2) % 5;
  const bool karaoke = (data[0] >> 2) / 5 % 2 != 0;
  const bool ruby = (data[0] >> 2) / 10 % 2 != 0;
  const auto format = static_cast<lyraskein::OutputFormat>((data[0] >> 2) / 20 % 4);
  const bool timed = format != lyraskein::OutputFormat::kWrd;
  const std::optional<lyraskein::Encoding> from =
      encodingChoice == 0 ? std::nullopt
                          : std::optional(static_cast<lyraskein::Encoding>(encodingChoice - 1));
  lyraskein::ReadOptions read;
  read.karaokeLayout = karaokeLayout;
  read.from = from;
  read.script = karaoke ? lyraskein::ScriptKind::kKaraoke : lyraskein::ScriptKind::kPlain;
  read.ruby = ruby;
  read.format = format;
  lyraskein::ScriptOptions options;
  options.NoHyphen = noHyphen;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string script;
  std::optional<lyraskein::RunStop> stopped;
  try {
    lyraskein::PreparedSong song = lyraskein::PrepareSong(input, read);
    RecodeAsTheProgramDoes(song);
    const std::int64_t beats = BeatsToWrite(song.table);
    // The karaoke display of a MIDI file takes up to 96 steps a beat (a
    // whole note in 24ths of a quarter note).
    if (beats > (karaoke ? kMostBeatsWritten / 96 : kMostBeatsWritten)) return 0;
    script = lyraskein::ScriptOf(song, options);
    if (format == lyraskein::OutputFormat::kUltraStar) {
      CheckUltraStar(script);
    } else if (timed) {
      CheckTimedLyrics(script, format);
    } else if (karaoke) {
      CheckKaraokeScript(script);
    } else {
      CheckScript(script);
      CheckSize(script, song.table.measureCount, beats, input.size());
    }
  } catch (const lyraskein::RunStop& stop) {
    CheckStop(stop, timed, input.size());
    stopped = stop;
  }
  // A large input is read as a stream, whose reads may end anywhere: the
  // same script, or the same stop.
  lyraskein::MemoryStream stream{std::string(input), 1 + input.size() % 7};
  try {
    lyraskein::PreparedSong song = lyraskein::PrepareSong(stream, read);
    RecodeAsTheProgramDoes(song);
    const std::string streamed = lyraskein::ScriptOf(song, options);
    if (stopped) Finding("stopped only when held whole", stopped->message);
    if (streamed != script) Finding("another script when streamed", "");
  } catch (const lyraskein::RunStop& stop) {
    if (!stopped) Finding("stopped only when streamed", stop.message);
    if (stop.message != stopped->message) Finding("another stop when streamed", stop.message);
  }
  return 0;
}
