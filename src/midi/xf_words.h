// Yamaha XF karaoke files: their words lie outside the tracks, in an "XFKM"
// chunk after the last one, written with the maker's own layout marks and
// with readings (furigana) in brackets after kanji. Seen only by
// the MIDI reader's files and their tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/encoding.h"
#include "base/text_arena.h"
#include "midi/source.h"
#include "midi/track_decoder.h"
#include "midi/words.h"
#include "table/events.h"

namespace lyraskein {

// One lyric event of the chunk: its tick on the file's scale, its text and
// where its delta time lies in the input.
struct XfLyric {
  std::uint64_t tick = 0;
  std::string_view text;
  std::size_t offset = 0;
};

// The song's own names in an "XFln:<language>:<title>:<composer>:<lyricist>:
// <arranger>:<singer>:<programmer>" text, as bytes in the file; a field that
// is empty or "-" is not there. Nothing at all for another text.
struct XfSongNames {
  std::string_view title;
  std::string_view lyricist;
  std::string_view singer;
};
std::optional<XfSongNames> ReadXfSongNames(std::string_view text);

// Reads the events of an XFKM chunk, whose bytes are `chunk`, starting at
// byte `at` of the input, one lyric event (FF 05) at a time; `chunk` must
// outlive the reader, and the lyrics' texts are views into it. Cue points
// (FF 07: "$Lyrc:", "&s") name no word; nor do other meta events (the
// "XFhd:" and "XFln:" texts).
class XfKaraokeReader {
 public:
  XfKaraokeReader(std::string_view chunk, std::size_t at)
      : reader_(chunk, at, at + chunk.size(), at) {}
  XfKaraokeReader(std::string&&, std::size_t) = delete;  // would outlive the bytes

  // The next lyric event; false at the chunk's end or its end-of-track
  // event. Stops the run, naming the byte, for an event cut short by the
  // chunk's end, a status other than FF (the chunk holds meta events only)
  // and a number over four bytes.
  bool Next(XfLyric& lyric);
  // The set the first "$Lyrc:" cue read so far names, if any.
  std::optional<Encoding> NamedEncoding() const { return encoding_; }
  // The names of the first "XFln:" text read so far, if any: views into
  // the chunk.
  const std::optional<XfSongNames>& SongNames() const { return names_; }

 private:
  MidiFileReader reader_;
  std::uint64_t tick_ = 0;
  bool cueSeen_ = false;
  std::optional<Encoding> encoding_;
  std::optional<XfSongNames> names_;
};

// Calls `visit(type, data)` for the meta events of an XF chunk, `chunk`, at
// byte `at` of the input, until it returns false: it looks no further than
// an end-of-track event or where the events are damaged (only a number over
// four bytes stops the run). For what the chunk names, never its words.
template <typename Visit>
void ForEachXfMeta(std::string_view chunk, std::size_t at, Visit visit) {
  MidiFileReader reader(chunk, at, at + chunk.size(), at);
  for (;;) {
    std::uint32_t delta = 0;
    std::uint8_t status = 0;
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    std::string_view data;
    if (!reader.TryReadVariableLength(delta) || !reader.TryReadByte(status) || status != 0xFF ||
        !reader.TryReadByte(type) || !reader.TryReadVariableLength(length) ||
        !reader.TryReadBytes(length, data) || type == kMetaEndOfTrack || !visit(type, data)) {
      return;
    }
  }
}

// The names of the first "XFln:" text among the meta events of `chunk`, an
// "XFIH" chunk's, at byte `at` of the input, read as ForEachXfMeta reads.
std::optional<XfSongNames> FindXfSongNames(std::string_view chunk, std::size_t at);

// The set a "$Lyrc:<channels>:<offset>:<language>" cue text names: "JP"
// Shift_JIS, "L1" Latin-1; nothing for another language, or another text.
std::optional<Encoding> LyricsCueEncoding(std::string_view cue);
inline constexpr std::uint8_t kMetaCuePoint = 0x07;
inline constexpr std::string_view kLyricsCue =
    "$Lyrc:";  // a cue point that names the words' language

// How XF words are shown.
struct XfRules {
  Encoding encoding = Encoding::kShiftJis;  // where the marks are, among characters
  bool ruby = false;                        // readings shown, "淡(あわ)"
  // Readings kept for the karaoke display to show above their kanji,
  // marked as the table's texts mark them (kReadingBase); `ruby` aside.
  bool readingsAbove = false;
};

// What one lyric event passes to the next: a line mark at its end, and a
// reading it left open ("淡[あ" then "わ]").
struct XfCarry {
  LineBreak lineBreak = LineBreak::kNone;
  bool inReading = false;
  // For readings kept above their kanji: the rest of a reading this event
  // leaves open, as the events after it hold it ("わ" of "淡[あ" then
  // "わ]"), shown with the kanji of this one.
  std::string readingTail = {};
};

// Whether the XF lyric `text` leaves a reading open at its end, a reading
// being open before it or not.
bool LeavesReadingOpen(Encoding encoding, std::string_view text, bool open);
// The start of `text` up to the "]" that closes a reading open before it;
// all of it where it holds none; and whether one was found.
std::string_view ReadingBeforeClose(Encoding encoding, std::string_view text, bool& closed);

// Cuts an XF lyric text into the syllables it shows, and calls
// `visit(syllable)` for each:
//   - "/" (and CR) a new line, "<" (and LF) a new verse, anywhere in the
//     text: one inside it starts a new syllable at the same position, one
//     at its end passes to the next event (in `carry`). Marks in a row
//     combine, a verse beating a line.
//   - "^" a blank; ">" (an indent) and "%" (a break the display may take)
//     are not shown; nor are control bytes.
//   - "[...]" a reading: not shown, or with `rules.ruby` shown as "(...)"
//     without its blanks. A bracket is never shown. With
//     `rules.readingsAbove`, the reading is kept without its blanks for the
//     kanji right before it (their run; else the characters since the last
//     blank), marked as kReadingBase says; where a reading goes on into the
//     next events, `carry.readingTail` holds the rest.
//   - The value rule (ApplyValueRule) empties a syllable starting with "@"
//     (none starts with "^", a blank here) or of 30 bytes or more. Breaks
//     pass as in a track's texts (SyllableBreaks): a text with no syllable
//     yields one empty one, carrying the break before it.
//   - A hyphen at a syllable's end joins it to the next (TakeJoiningHyphen).
// Marks are found character by character in `rules.encoding`: in Shift_JIS
// "[", "]" and "^" are also the second bytes of wide characters. Values are
// views into `text` where nothing was taken out, else copies in `texts`.
template <typename Visit>
void ForEachXfSyllable(std::string_view text, XfCarry& carry, const XfRules& rules,
                       TextArena& texts, Visit visit);

// The steps of ForEachXfSyllable, out of line.
class XfTextCutter {
 public:
  XfTextCutter(std::string_view text, XfCarry& carry, const XfRules& rules, TextArena& texts)
      : text_(text), carry_(carry), rules_(rules), texts_(texts), breaks_(carry.lineBreak) {}
  // The next syllable; false when the text has no more.
  bool Next(Syllable& syllable);

 private:
  std::string_view text_;
  XfCarry& carry_;
  const XfRules& rules_;
  TextArena& texts_;
  // The reading being kept above its kanji is open in shown_.
  void OpenReading();
  void CloseReading(bool atTextEnd);
  // The value rule on the words, the readings kept aside.
  std::string_view KeptValue(std::string_view value) const;

  std::size_t at_ = 0;
  std::string shown_;
  std::size_t readingsEnd_ = 0;  // in shown_: after the last reading kept
  bool readingOpen_ = false;
  SyllableBreaks breaks_;
  bool done_ = false;
};

template <typename Visit>
void ForEachXfSyllable(std::string_view text, XfCarry& carry, const XfRules& rules,
                       TextArena& texts, Visit visit) {
  XfTextCutter cutter(text, carry, rules, texts);
  Syllable syllable;
  while (cutter.Next(syllable)) visit(syllable);
}

}  // namespace lyraskein
