// The words of a MIDI file: its texts cut into syllables, the syllables of
// each track counted by kind, and the choice of the (track, kind) pair whose
// words are the song's. Seen only by the MIDI reader's files and their tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/stop.h"
#include "base/text_arena.h"
#include "midi/track_decoder.h"
#include "table/events.h"
#include "table/syllable_marks.h"

namespace lyraskein {

// One syllable of a word text: what is handed over as the value, where it
// starts on the screen, and the marks that came off it.
struct Syllable {
  std::string_view value;
  LineBreak breakBefore = LineBreak::kNone;
  TakenMarks marks = {};
};

// Cuts the text of a word event into syllables and calls `visit(syllable)`
// for each; returns the break the text passes to the next word event.
//   - CR and LF are line marks: CR (or CR LF) a new line, LF a new verse;
//     marks in a row combine, a verse beating a line. A mark inside the text
//     starts a new syllable at the same position; marks at its end pass to
//     the next word event; `carried` is what the event before passed on.
//   - Other control bytes (00-1F) are never copied.
//   - A piece of nothing but control bytes is no syllable: its break passes
//     on. A text with no syllable still yields one empty one, so that its
//     position counts, carrying the break that came before it.
//   - Each piece is read as a karaoke syllable (ReadKaraokeSyllable): the
//     marks at its start and end ("/" a new line, "\" a new verse, "<" a
//     verse at the start only) and a joining hyphen are not copied, and a
//     value starting with "@" or "^", or of 30 bytes or more, is emptied.
//     A mark at its end passes on as a CR or LF there would.
// Values are views into `text`, or copies in `texts` when control bytes were
// left out; with `texts` null such values are left as they are, and only
// whether a value is empty can be trusted (enough for counting syllables).
template <typename Visit>
LineBreak ForEachSyllable(std::string_view text, LineBreak carried, TextArena* texts, Visit visit);

// The value rules on one piece of text between line marks (no CR or LF in
// it): the syllable, its break only the mark it opens with, and in
// `breakAfter` the mark it ends with.
Syllable MakeSyllable(std::string_view piece, TextArena* texts, LineBreak& breakAfter);

// How breaks pass between the pieces of one word text, the same for a
// track's texts and an XF file's: each piece ends at a line mark (or the
// text's end), and marks between syllables combine into the next one's
// break; the first syllable also takes what the text before passed on.
class SyllableBreaks {
 public:
  explicit SyllableBreaks(LineBreak carried) : carried_(carried) {}

  // A piece that makes a syllable, followed by the mark `ending`: returns
  // the syllable's break.
  LineBreak Shown(LineBreak ending) {
    const LineBreak before = Stronger(any_ ? LineBreak::kNone : carried_, marks_);
    any_ = true;
    marks_ = ending;
    return before;
  }
  // A piece that makes none: its mark joins those before it.
  void Nothing(LineBreak ending) { marks_ = Stronger(marks_, ending); }

  bool Any() const { return any_; }
  // What the text before passed on: the break of the empty syllable a text
  // without one yields.
  LineBreak Carried() const { return carried_; }
  // At the text's end: what it passes on to the next.
  LineBreak Passed() const { return marks_; }

 private:
  LineBreak carried_;
  LineBreak marks_ = LineBreak::kNone;  // seen since the last syllable
  bool any_ = false;
};

template <typename Visit>
LineBreak ForEachSyllable(std::string_view text, LineBreak carried, TextArena* texts, Visit visit) {
  SyllableBreaks breaks(carried);
  std::size_t i = 0;
  for (;;) {
    const std::size_t start = i;
    bool substance = false;  // a byte that is not a control byte
    while (i < text.size() && text[i] != '\r' && text[i] != '\n') {
      if (static_cast<unsigned char>(text[i]) >= 0x20) substance = true;
      ++i;
    }
    const std::size_t end = i;
    LineBreak ending = LineBreak::kNone;
    if (i < text.size()) {
      ending = text[i] == '\r' ? LineBreak::kLine : LineBreak::kVerse;
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;  // CR LF: one line mark
      ++i;
    }
    if (substance) {
      LineBreak breakAfter = LineBreak::kNone;
      Syllable syllable = MakeSyllable(text.substr(start, end - start), texts, breakAfter);
      syllable.breakBefore =
          Stronger(breaks.Shown(Stronger(ending, breakAfter)), syllable.breakBefore);
      visit(syllable);
    } else {
      breaks.Nothing(ending);
    }
    if (end == text.size()) break;
  }
  if (!breaks.Any()) visit(Syllable{{}, carried});
  return breaks.Passed();
}

inline bool IsControlByte(char c) { return static_cast<unsigned char>(c) < 0x20; }

// The syllables of a text that count for the choice of words, with the
// break the text before passed on in `carried`, which it updates.
// hot: once per word event of every track; re-measure with bench/run.sh.
// Most texts are one syllable (no control byte): those are read as one here
// without cutting them up: the reader alone went from 28 to 25 ms on the
// benchmark's song (99,999 measures, an 8 MB file of 1.6 million events).
inline std::int64_t CountSyllables(std::string_view text, LineBreak& carried) {
  if (!text.empty() && std::none_of(text.begin(), text.end(), IsControlByte)) {
    const KaraokeSyllable syllable = ReadKaraokeSyllable(text);
    carried = syllable.breakAfter;
    return syllable.value.empty() ? 0 : 1;
  }
  std::int64_t count = 0;
  carried = ForEachSyllable(text, carried, nullptr, [&count](const Syllable& syllable) {
    if (!syllable.value.empty()) ++count;
  });
  return count;
}

// What the first pass learns about one track, of each kind of word event.
struct TrackWords {
  struct Kind {
    std::int64_t syllables = 0;
    bool seen = false;                     // an event of the kind came
    LineBreak carried = LineBreak::kNone;  // passed on by the last one
  };
  Kind& Of(std::uint8_t metaType) { return metaType == kMetaLyric ? lyric : text; }
  const Kind& Of(std::uint8_t metaType) const { return metaType == kMetaLyric ? lyric : text; }

  Kind lyric;
  Kind text;
};

// Where the song's words are: one kind of word event of one track.
struct WordSource {
  // The type of no word event (0 is a sequence number): the song has none.
  static constexpr std::uint8_t kNoWords = 0;

  std::size_t track = 0;
  std::uint8_t metaType = kNoWords;  // kMetaLyric or kMetaText

  // False where no track holds a word: nothing to convert.
  bool HasWords() const { return metaType != kNoWords; }
  bool operator==(const WordSource&) const = default;
};

// Most syllables; on a tie lyric events before text events, then the first
// track. Pairs are never merged: a karaoke text track often sits beside a
// lyric track with the same words, and text events also name instruments.
WordSource ChooseWords(const std::vector<TrackWords>& words);

// The words of track `track` (from 1: --track), lyric events where it has
// any syllable, else text events; 0 for the pair ChooseWords takes. A track
// the file lacks, or one without a syllable, is a wrong command line: ends
// the run with FatalStop(Fatal::kUsage, why).
WordSource ChooseWords(const std::vector<TrackWords>& words, std::size_t track);

}  // namespace lyraskein
