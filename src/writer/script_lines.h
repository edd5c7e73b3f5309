// The spelling of a script's lines, for every kind of script: the screen
// they address, each command line, the text lines, and the buffer they are
// gathered in. No other file spells a command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/encoding.h"
#include "base/script_sink.h"

namespace lyraskein {

// The screen every display of TiMidity++ shows: 80 columns by 25 rows.
inline constexpr std::int64_t kScreenColumns = 80;
inline constexpr std::int64_t kScreenRows = 25;
// Words go in columns 1 to 79: TiMidity++'s terminal display clears a
// clear line's columns up to the one before its last, so a character in
// column 80 would outlive its page.
inline constexpr std::int64_t kLastWordColumn = kScreenColumns - 1;

// TiMidity++ reads at most 252 bytes of a script line and takes the rest for
// one more line, one more step: the words after it would show a beat late.
inline constexpr std::size_t kLongestLine = 250;

// Output gathered in one 64 KiB block and handed to the sink when it is
// full. Appending is a copy into the block: two or three of them a beat.
class ScriptBuffer {
 public:
  explicit ScriptBuffer(ScriptSink& sink) : sink_(sink), block_(new char[kBlockSize]) {}

  void Append(std::string_view bytes);
  void Flush();

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 16;

  ScriptSink& sink_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
};

// Command lines, each with its line end. Every one ends in ";", so that the
// player goes on at once: without it a command costs a display step (a mode
// line without it showed every word of the song a beat late).

// "@LOCATE(line;column);": the cursor to a row (from 1) and column (from 1).
void AppendLocateLine(ScriptBuffer& out, std::int64_t line, std::int64_t column);

// "@WMODE(n);": a step of (n + 1) / 24 of a quarter note from here on.
void AppendModeLine(ScriptBuffer& out, std::int32_t n);

// "@TCLS(1,top,80,bottom,0,32);": rows `top` to `bottom` cleared to blanks
// in colour 0 (on the terminal display, columns 1 to 79).
void AppendClearLine(ScriptBuffer& out, std::int64_t top, std::int64_t bottom);

// "@COLOR(color);": the colour of the text written from here on.
void AppendColorLine(ScriptBuffer& out, std::int32_t color);

// The mode number announced for a denominator: (96 div d) - 1.
std::int32_t ModeNumber(std::int32_t denominator);

// What a text must end with before a line end: a player joins a line ending
// in ";" with the next one and loses a beat, so such a text gets a blank.
std::string_view EndingBeforeMore(std::string_view text);

// The columns a text takes where it is written as a text line: its
// EndingBeforeMore blank shows.
std::int64_t WrittenWidth(Encoding encoding, std::string_view text);

// Whether a text line starting at text[at] would be read as a player's
// command ("@" or "^").
inline bool StartsCommand(std::string_view text, std::size_t at) {
  return at < text.size() && (text[at] == '@' || text[at] == '^');
}

// `text` and `ending` as text lines of at most kLongestLine bytes, each but
// the last ending in ";" (the player goes on without a step), and the last
// too when `continued`. Cuts fall between two characters of `encoding`.
// REQUIRES: `text` does not start with "@" or "^" (a player's command).
void AppendTextLines(ScriptBuffer& out, Encoding encoding, std::string_view text,
                     std::string_view ending, bool continued);

// Where to cut `text` so that the first part holds at most `most` bytes:
// between two characters, not just after a ";" (it would run into the ";"
// that joins the parts) and not before an "@" or "^" (the player would take
// the next line for a command). At least 1.
std::size_t CutPoint(Encoding encoding, std::string_view text, std::size_t most);

}  // namespace lyraskein
