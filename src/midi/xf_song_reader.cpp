#include "midi/xf_song_reader.h"

#include "base/encodings.h"

namespace lyraskein {

std::optional<XfSongNames> ReadXfInformation(const MidiSource& input, TrackSpan span,
                                             std::string& buffer) {
  const std::size_t size = span.end - span.begin;
  return FindXfSongNames(input.Get(span.begin, span.end, size, size, buffer), span.begin);
}

XfKaraokeSummary DescribeXfKaraoke(std::string_view chunk, std::size_t at) {
  XfKaraokeSummary summary;
  EncodingGuess guess(/*fromMidiFile=*/true);
  bool lyrics = false;
  bool cueSeen = false;
  ForEachXfMeta(chunk, at, [&](std::uint8_t type, std::string_view data) {
    if (type == kMetaText && !summary.names) summary.names = ReadXfSongNames(data);
    if (type == kMetaLyric) {
      guess.Add(data);
      lyrics = true;
    }
    // As XfKaraokeReader takes it: the first cue of the kind names the set.
    if (type == kMetaCuePoint && !cueSeen && data.starts_with(kLyricsCue)) {
      cueSeen = true;
      summary.named = LyricsCueEncoding(data);
    }
    return true;
  });
  if (lyrics) summary.guessed = guess.Result();
  return summary;
}

namespace {

// How far a reading kept above its kanji is looked for in the events after
// the kanji's.
constexpr int kMostReadingEvents = 16;

}  // namespace

XfSongReader::XfSongReader(const MidiSource& input, TrackSpan span, std::optional<Encoding> from,
                           bool ruby, bool readingsAbove)
    : at_(span.begin) {
  const std::size_t size = span.end - span.begin;
  chunk_ = input.Get(span.begin, span.end, size, size, bytes_);
  XfKaraokeReader scan(chunk_, at_);
  EncodingGuess guess(/*fromMidiFile=*/true);
  XfLyric lyric;
  while (scan.Next(lyric)) guess.Add(lyric.text);
  encoding_ = scan.NamedEncoding();
  names_ = scan.SongNames();
  rules_.ruby = ruby;
  rules_.readingsAbove = readingsAbove;
  // Without a set named, the guess the whole song's words get later, on
  // the texts as they are.
  rules_.encoding = from ? *from : encoding_.value_or(guess.Result());
  TextArena scratch;
  XfCarry carry;
  XfKaraokeReader words(chunk_, at_);
  while (!hasWords_ && words.Next(lyric)) {
    ForEachXfSyllable(lyric.text, carry, rules_, scratch, [this](const Syllable& syllable) {
      if (!syllable.value.empty()) hasWords_ = true;
    });
  }
}

void XfSongReader::Feed(WordFeeder& feeder) const {
  XfKaraokeReader words(chunk_, at_);
  XfCarry carry;
  std::uint64_t order = 0;
  XfLyric lyric;
  while (words.Next(lyric)) {
    carry.readingTail.clear();
    if (rules_.readingsAbove && LeavesReadingOpen(rules_.encoding, lyric.text, carry.inReading)) {
      // The rest of the reading, from the events after it: a reading is a
      // few kana, so a few events at most.
      XfKaraokeReader ahead = words;
      XfLyric next;
      bool closed = false;
      for (int i = 0; i < kMostReadingEvents && !closed && ahead.Next(next); ++i) {
        carry.readingTail += ReadingBeforeClose(rules_.encoding, next.text, closed);
      }
    }
    feeder.AddXf(lyric, order++, carry, rules_);
  }
}

}  // namespace lyraskein
