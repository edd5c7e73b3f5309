#include "lyrics/ass_writer.h"

#include <algorithm>
#include <array>

#include "base/numbers.h"

namespace lyraskein {

namespace {

constexpr std::string_view kStyleFormat =
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
    "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n";
constexpr std::string_view kEventFormat =
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// The two rows TV karaoke takes turns on: the upper one from the left, the
// lower one to the right (bottom-left and bottom-right alignment).
struct Row {
  std::string_view style;
  int alignment;
  int marginV;
};
constexpr std::array<Row, 2> kRows = {{{"Upper", 1, 130}, {"Lower", 3, 50}}};

// A text as an event's text shows it: "{" would open an override block and
// "\" an escape, so each becomes its full-width form; a line end would end the event.
std::string EventText(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    switch (c) {
      case '{':
        shown += "\xEF\xBD\x9B";
        break;  // ｛
      case '}':
        shown += "\xEF\xBD\x9D";
        break;  // ｝
      case '\\':
        shown += "\xEF\xBC\xBC";
        break;  // ＼
      case '\n':
      case '\r':
        break;
      default:
        shown += c;
    }
  }
  return shown;
}

std::string Style(const Row& row, const KaraokeColors& colors) {
  // The sung colour is the primary one: a {\kf} wipes from the secondary.
  return std::string("Style: ") + std::string(row.style) + ",Sans,56," + AssColour(colors.sung) +
         "," + AssColour(colors.waiting) + ",&H00000000,&H80000000,-1,0,0,0,100,100,0,0,1,3,1," +
         std::to_string(row.alignment) + ",60,60," + std::to_string(row.marginV) + ",1\n";
}

}  // namespace

std::string AssTime(Centiseconds time) {
  return std::to_string(time / 360000) + ":" + TwoDigits(time / 6000 % 60) + ":" +
         TwoDigits(time / 100 % 60) + "." + TwoDigits(time % 100);
}

std::string AssColour(std::int32_t color) {
  // BBGGRR for 30 (black) to 37 (white): bit 0 red, 1 green, 2 blue.
  if (color < 30 || color > 37) return "&H00FFFFFF";
  const int bits = color - 30;
  const auto part = [&](int bit) -> std::string_view { return (bits >> bit & 1) ? "FF" : "00"; };
  if (bits == 7) return "&H00C0C0C0";  // the display's white is a light grey beside its own
  return std::string("&H00") + std::string(part(2)) + std::string(part(1)) + std::string(part(0));
}

std::string AssKaraokeText(const TimedLine& line, Centiseconds shownFrom) {
  std::string text;
  const Centiseconds first = line.words.front().start;
  if (first > shownFrom) text.append("{\\k").append(std::to_string(first - shownFrom)).append("}");
  for (std::size_t i = 0; i < line.words.size(); ++i) {
    const TimedWord& word = line.words[i];
    const Centiseconds end = i + 1 < line.words.size() ? line.words[i + 1].start : line.end;
    text.append("{\\kf").append(std::to_string(end - word.start)).append("}");
    text.append(EventText(word.text));
    if (word.hyphen) text += '-';
  }
  return text;
}

void WriteAss(const LyricsHeader& header, const KaraokeColors& colors, TimedLines& lines,
              ScriptSink& sink) {
  std::string head = std::string("[Script Info]\n; ") + EventText(header.maker) +
                     "\nTitle: " + EventText(header.title) +
                     "\nScriptType: v4.00+\nWrapStyle: 2\nScaledBorderAndShadow: yes\n"
                     "PlayResX: 1280\nPlayResY: 720\n\n[V4+ Styles]\n";
  head.append(kStyleFormat);
  for (const Row& row : kRows) head += Style(row, colors);
  head.append("\n[Events]\n").append(kEventFormat);
  sink.Write(head);
  // When each row is free again: the end of the line shown on it last.
  std::array<Centiseconds, 2> free = {0, 0};
  for (std::size_t n = 0; const std::optional<TimedLine> line = lines.Next(); ++n) {
    const Row& row = kRows[n % 2];
    const Centiseconds first = line->words.front().start;
    const Centiseconds wanted = first > kLead ? first - kLead : 0;
    const Centiseconds shown = std::min(first, std::max(wanted, free[n % 2]));
    free[n % 2] = line->end;
    sink.Write(std::string("Dialogue: 0,") + AssTime(shown) + "," + AssTime(line->end) + "," +
               std::string(row.style) + ",,0,0,0,," + AssKaraokeText(*line, shown) + "\n");
  }
}

}  // namespace lyraskein
