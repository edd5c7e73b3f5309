// The marks a song lays its karaoke syllables out with, read the same way
// for every reader and so for every output: a line mark at a syllable's
// start or end, and a hyphen that joins a syllable to the next one of its
// word. None of them is ever shown.
#pragma once

#include <string_view>

#include "table/events.h"

namespace lyraskein {

// Of two breaks, the one that starts more: a verse beats a line.
inline LineBreak Stronger(LineBreak a, LineBreak b) { return a > b ? a : b; }

// The mark a karaoke syllable may open with, taken off `value`: "/" starts a
// new line, "\" or "<" a new verse.
LineBreak TakeLineMark(std::string_view& value);

// The mark a karaoke syllable may end with, before its trailing blanks,
// taken off `value` with those blanks (they stand at a line's end): "/" a
// new line after it, "\" a new verse. A "\" that is the second byte of a
// two-byte Shift_JIS character (as in 表, 95 5C) is that character's.
LineBreak TakeEndMark(std::string_view& value);

// Takes a joining hyphen off the end of `value`, with the blanks after it;
// returns whether there was one. The hyphen's syllable goes on into the
// next one with nothing between them ("show-" then "ing" is "showing"); a
// blank before it ends the word instead ("Look -" is "Look "); a syllable
// of nothing but the hyphen continues the one before (a held note) and
// becomes empty.
bool TakeJoiningHyphen(std::string_view& value);

// A karaoke syllable as the song's marks leave it.
struct KaraokeSyllable {
  std::string_view value;                    // as shown, a view into the text read; may be empty
  LineBreak breakBefore = LineBreak::kNone;  // the mark it opened with
  LineBreak breakAfter = LineBreak::kNone;   // the mark it ended with: the next syllable's
  TakenMarks marks;
};

// Reads a karaoke syllable's text: the mark at its start, then the value
// rule (ApplyValueRule: a command or a long text is no syllable, and has no
// end), then the mark at its end and a joining hyphen.
KaraokeSyllable ReadKaraokeSyllable(std::string_view text);

}  // namespace lyraskein
