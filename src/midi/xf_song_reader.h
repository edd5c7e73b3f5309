// A Yamaha XF file's own chunks as the MIDI reader takes them: the names in
// its information chunk ("XFIH"), and the words, set and names of its
// karaoke chunk ("XFKM"). The tracks are the MIDI reader's. Seen only by the
// MIDI reader's files and their tests.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/encoding.h"
#include "midi/chunks.h"
#include "midi/source.h"
#include "midi/word_writer.h"
#include "midi/xf_words.h"

namespace lyraskein {

// The names in the information chunk at `span`: a damaged chunk only names
// less. Views into `buffer` or the input.
std::optional<XfSongNames> ReadXfInformation(const MidiSource& input, TrackSpan span,
                                             std::string& buffer);

// What --info tells of a karaoke chunk, `chunk` at byte `at` of the input,
// read as ForEachXfMeta reads, never stopping the run.
struct XfKaraokeSummary {
  std::optional<XfSongNames> names;  // of its first "XFln:" text; views `chunk`
  std::optional<Encoding> named;     // by its first "$Lyrc:" cue
  std::optional<Encoding> guessed;   // from its lyric texts, where it has any
};
XfKaraokeSummary DescribeXfKaraoke(std::string_view chunk, std::size_t at);

// Reads the karaoke chunk at `span` whole, for its faults, its set, its
// names and whether it holds the song's words: a syllable that shows. Keeps
// nothing per lyric: the chunk may be as large as the file, so the words
// are read again when they are fed. Stops the run as XfKaraokeReader does.
// Not to be moved or copied: the names view the chunk it keeps.
class XfSongReader {
 public:
  // `from`: the words' set where the command line names it; `ruby`:
  // readings shown after their kanji; `readingsAbove`: kept to be shown
  // above them.
  XfSongReader(const MidiSource& input, TrackSpan span, std::optional<Encoding> from, bool ruby,
               bool readingsAbove);
  XfSongReader(const XfSongReader&) = delete;
  XfSongReader& operator=(const XfSongReader&) = delete;

  bool HasWords() const { return hasWords_; }
  // The set the chunk's "$Lyrc:" cue names, if any.
  std::optional<Encoding> NamedEncoding() const { return encoding_; }
  // The names of its first "XFln:" text, if any.
  const std::optional<XfSongNames>& Names() const { return names_; }

  // Feeds the words to `feeder`, in order.
  void Feed(WordFeeder& feeder) const;

 private:
  std::size_t at_;          // the chunk's first byte in the input
  std::string bytes_;       // a streamed file's chunk
  std::string_view chunk_;  // the chunk's events
  XfRules rules_;
  std::optional<Encoding> encoding_;
  std::optional<XfSongNames> names_;
  bool hasWords_ = false;
};

}  // namespace lyraskein
