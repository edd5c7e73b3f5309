/*
 * Builds the --help text as one string by walking the switch table twice. The first pass follows
 * the Japanese forms and takes each switch's Japanese words; the second follows the English forms
 * and takes its English words. AppendEntry lays out a switch in both passes, so the two lists
 * differ only in words and column. The console's set picks the Japanese bytes alone, since the
 * English literals here are plain ASCII and read the same in either set. A switch added to the
 * table shows up in both lists without a change here.
 */
#include "cli/help_text.h"

#include <string_view>

#include "cli/console_text.h"
#include "cli/switches.h"

namespace lyraskein {

namespace {

// clang-format off
// The forms in Japanese, then the heading of the switches (使用方法: ... スイッチ:).
constexpr ConsoleText kJapaneseForms = {
    "\x8Eg\x97p\x95\xFB\x96@:\n  lyraskein INPUT OUTPUT.wrd [\x83X\x83" "C\x83" "b\x83`...]\n"
    "  lyraskein INPUT [\x83X\x83" "C\x83" "b\x83`...]\n"
    "  lyraskein --all PATH... [--force] [--jobs N] [--verbose] [\x83X\x83" "C\x83" "b\x83`...]\n"
    "  lyraskein --info SONG\n  lyraskein --help | -h | --version\n\x83X\x83" "C\x83" "b\x83`:\n",
    "\xE4\xBD\xBF\xE7\x94\xA8\xE6\x96\xB9\xE6\xB3\x95:\n"
    "  lyraskein INPUT OUTPUT.wrd [\xE3\x82\xB9\xE3\x82\xA4\xE3\x83\x83\xE3\x83\x81...]\n"
    "  lyraskein INPUT [\xE3\x82\xB9\xE3\x82\xA4\xE3\x83\x83\xE3\x83\x81...]\n"
    "  lyraskein --all PATH... [--force] [--jobs N] [--verbose] [\xE3\x82\xB9\xE3\x82\xA4\xE3\x83\x83\xE3\x83\x81...]\n"
    "  lyraskein --info SONG\n  lyraskein --help | -h | --version\n"
    "\xE3\x82\xB9\xE3\x82\xA4\xE3\x83\x83\xE3\x83\x81:\n"};
// clang-format on

constexpr std::string_view kEnglishForms =
    "\n"
    "Usage: lyraskein INPUT OUTPUT.wrd [SWITCH...]\n"
    "       lyraskein INPUT [SWITCH...]\n"
    "       lyraskein --all PATH... [--force] [--jobs N] [--verbose] [SWITCH...]\n"
    "       lyraskein --info SONG\n"
    "       lyraskein --help | -h | --version\n"
    "\n"
    "Turns the lyrics of a song into a WRD script, which shows the words beat by\n"
    "beat in a MIDI player such as TiMidity++. INPUT is a MIDI or karaoke file\n"
    "(.mid, .kar, .rmi), a VOCALOID or UTAU sequence (.vsq, .ust) or a\n"
    "sequencer's event list (tab-separated, Shift_JIS). All but an event list\n"
    "also give word-timed LRC lyrics for a music player (OUTPUT.lrc) and ASS\n"
    "karaoke subtitles for a video (OUTPUT.ass).\n"
    "\n"
    "  INPUT        the song; a pipe such as /dev/stdin needs OUTPUT.wrd named\n"
    "  OUTPUT.wrd   the script to write; \"\" writes it to standard output.\n"
    "               Left out: INPUT's name with .wrd, beside it, where a player\n"
    "               looks for it. A switch in its place is taken as the switch;\n"
    "               anything else that begins with \"-\" is a slip, never a\n"
    "               file's name (write ./-NAME for such a file)\n"
    "\n"
    "Switches:\n";

// Starts with an empty line because the last switch's entry has already ended its own line; the
// text is appended straight after it.
constexpr std::string_view kEnglishEnd =
    "\n"
    "The switches take any letter case, each at most once, in any order. A\n"
    "switch's value follows \"=\" or a space alike: --track=3 or --track 3,\n"
    "--from=cp1252 or --from cp1252, and so --to, --colors, --format and --jobs.\n"
    "\n"
    "Exit status:\n"
    "  0    the script was written (a damaged MIDI file read as far as its\n"
    "       meaning is clear says what was passed over on standard error)\n"
    "  1    a wrong command line, an input that is no file, nothing to convert\n"
    "       (no words), or an output that can't be created\n"
    "  217  anything else: an unreadable input, a bad number in it, a damaged\n"
    "       MIDI file, a write that fails part way\n"
    "  With --all, the worst of the songs: 1 for one without words or not\n"
    "  written, 217 for one damaged.\n"
    "\n"
    "Messages name the file and line at fault on standard error. When the\n"
    "script goes to standard output, every message goes to standard error.\n";

// A switch's label at the line's start, its words from column `column`;
// a label too wide for the gap stands on a line of its own.
void AppendEntry(const std::string& label, std::string_view words, std::size_t column,
                 std::string& text) {
  constexpr std::size_t kIndent = 2;
  constexpr std::size_t kLeastGap = 2;
  text.append(kIndent, ' ').append(label);
  // With column 15 a label of 11 bytes still fits (2 + 11 + 2 = 15) and gets two spaces; one of 12
  // goes on its own line. The test adds rather than subtracts because the sizes are unsigned: the
  // subtraction below is reached only when it can't wrap.
  if (kIndent + label.size() + kLeastGap <= column) {
    text.append(column - kIndent - label.size(), ' ');
  } else {
    text.append("\n").append(column, ' ');
  }
  // Words of several lines keep their column: the indent is put in after each line feed. Going
  // byte by byte is sound for the Japanese too, as a line feed is never part of a longer character
  // in Shift_JIS or UTF-8.
  for (char c : words) {
    text.push_back(c);
    if (c == '\n') text.append(column, ' ');
  }
  text.append("\n");
}

}  // namespace

std::string HelpText(Encoding console) {
  constexpr std::size_t kJapaneseColumn = 26;
  constexpr std::size_t kEnglishColumn = 15;
  std::string text(kJapaneseForms.In(console));
  for (const Switch& each : Switches()) {
    AppendEntry(SwitchLabel(each), each.japanese.In(console), kJapaneseColumn, text);
  }
  // The Japanese part ends here; the empty line that parts it from the English is the first byte
  // of this text.
  text.append(kEnglishForms);
  // The conversion's switches, then those of the forms.
  bool conversion = true;
  for (const Switch& each : Switches()) {
    // An empty line goes in wherever the table passes from a conversion switch to one of another
    // form. The groups are not sorted here, so the table's own order decides them: were conversion
    // switches to come again later, leaving them would add a second empty line.
    if (conversion && each.form != SwitchForm::kConversion) text.append("\n");
    conversion = each.form == SwitchForm::kConversion;
    AppendEntry(SwitchLabel(each), each.english, kEnglishColumn, text);
  }
  return text.append(kEnglishEnd);
}

}  // namespace lyraskein
