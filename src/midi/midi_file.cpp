#include "midi/midi_file.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "base/encodings.h"
#include "midi/chunks.h"
#include "table/events.h"
#include "midi/measure_clock.h"
#include "midi/source.h"
#include "midi/track_decoder.h"
#include "midi/word_writer.h"
#include "midi/words.h"
#include "midi/xf_words.h"

namespace lyraskein {

namespace {

// How a track ended, where it ended wrongly, as one English line ("byte N:
// track 2 ends inside an event; ...").
void TellEnd(const TrackDecoder& decoder, std::size_t number, std::vector<std::string>& ends) {
  const std::string where = "byte " + std::to_string(decoder.EndedAt()) + ": track " + std::to_string(number);
  switch (decoder.HowItEnded()) {
    case TrackDecoder::Ending::kEndOfTrack:
      if (decoder.EndedAt() < decoder.End()) {
        ends.push_back("byte " + std::to_string(decoder.EndedAt()) + ": " +
                       std::to_string(decoder.End() - decoder.EndedAt()) + " bytes after the end of track " +
                       std::to_string(number) + "; they are passed over");
      }
      break;
    case TrackDecoder::Ending::kEndOfBytes:
      ends.push_back(where + " ends without its end-of-track event; it is read to its last byte");
      break;
    case TrackDecoder::Ending::kInsideEvent:
      ends.push_back(where + " ends inside an event; the words before it are converted");
      break;
    case TrackDecoder::Ending::kNotYet:
      break;
  }
}

// The first pass over track `track`, the same for a conversion and for
// --info: each time signature goes to `placed` and then, with every other
// meta event, to `visit(event, tick, order)`; a track that ended without its
// end-of-track event, or with bytes after it, adds a line to `ends`.
// Returns the tick its last event ends at.
template <typename Visit>
std::uint64_t SurveyTrack(const MidiSource& input, const MidiLayout& layout, std::size_t track,
                          std::vector<PlacedSignature>& placed, std::vector<std::string>& ends, Visit visit) {
  TrackDecoder decoder(input, layout.tracks[track]);
  MidiEvent event;
  std::uint64_t tick = 0;
  std::uint64_t order = 0;
  while (decoder.NextMeta(event, tick, order)) {
    if (event.status != 0xFF) continue;
    if (event.metaType == kMetaTimeSignature) {
      placed.push_back(PlacedSignature{DecodeTimeSignature(event, tick, layout.header.ticksPerQuarter), track,
                                       order, event.offset});
    }
    visit(event, tick, order);
  }
  TellEnd(decoder, track + 1, ends);
  return tick;
}

// An XF file's names as a display may show them: the title, the singer and
// the lyricist, those there are, joined by " - ".
std::string XfTitle(const XfSongNames& names) {
  std::string title;
  for (const std::string_view name : {names.title, names.singer, names.lyricist}) {
    const std::string part = TitleText(name);
    if (part.empty()) continue;
    if (!title.empty()) title += " - ";
    title += part;
  }
  return title;
}

// Reads a song in two passes: the first reads every track, for its time
// signatures and the syllable count of each (track, kind) pair; the second
// reads the track of the pair with the most syllables again and hands its
// words over. The first pass hands over the words of one pair as it goes,
// before it knows whose words are the song's: those of the first pair it
// meets, or of a later track's where the first had no syllable (a karaoke
// file's header texts). Where that pair is the song's and no time signature
// came after its first word (one could move it), the second pass is saved;
// nearly every file is such. Otherwise the sink is made to forget, and the
// second pass hands over the song's words.
class SongReader {
 public:
  SongReader(const MidiSource& input, TextArena& texts, RestartableEventSink& sink, const MidiWordOptions& options)
      : input_(input),
        layout_(ReadLayout(input)),
        words_(layout_.tracks.size()),
        texts_(texts),
        sink_(sink),
        options_(options) {}

  // An XF file's own names win over a karaoke file's.
  MidiSongFacts Facts() const {
    const std::string& title = !xfTitle_.empty() ? xfTitle_ : !title_.empty() ? title_ : trackName_;
    return MidiSongFacts{TicksPerQuarter(), title, warnings_, encoding_};
  }

  std::int32_t Read() {
    if (layout_.information) ReadInformation();
    // Words chosen by track are a track's, whatever the karaoke chunk holds.
    if (layout_.karaoke && options_.track == 0 && ReadKaraoke()) return ReadXfSong();
    SurveyTracks();
    const WordSource source = ChooseWords(words_, options_.track);
    // Meters and notes only: a script of empty beats would show nothing.
    if (source.metaType == 0) {
      FatalStop(Fatal::kNoLyrics, "nothing to convert: no lyric or text event of any track holds a word");
    }
    if (guess_ && !spoiled_ && guess_->Source() == source) return guess_->Finish();
    if (guess_) sink_.Restart();
    guess_.reset();
    // Before is a total order: sorted again, the signatures fall in place
    // whatever order a guess left them in.
    std::sort(placed_.begin(), placed_.end(), Before);
    WordWriter writer(source, placed_, TicksPerQuarter(), texts_, sink_, false);
    if (source.metaType != 0) {
      TrackDecoder decoder(input_, layout_.tracks[source.track]);
      MidiEvent event;
      std::uint64_t tick = 0;
      std::uint64_t order = 0;
      LineBreak carried = LineBreak::kNone;
      while (decoder.NextMeta(event, tick, order)) {
        if (event.status == 0xFF && event.metaType == source.metaType) writer.Add(event, tick, order, carried);
      }
    }
    return writer.Finish();
  }

 private:
  std::uint16_t TicksPerQuarter() const { return layout_.header.ticksPerQuarter; }

  // Every track, for its meters and words. A track's end is told of only
  // where the walk found nothing wrong: a file cut short or out of step
  // ends its tracks wrongly too.
  void SurveyTracks() {
    std::vector<std::string> ends;  // of tracks that ended without their end-of-track event
    for (std::size_t track = 0; track < layout_.tracks.size(); ++track) Survey(track, ends);
    warnings_ = layout_.warnings.empty() ? ends : layout_.warnings;
  }

  void Survey(std::size_t track, std::vector<std::string>& ends) {
    SurveyTrack(input_, layout_, track, placed_, ends, [&](const MidiEvent& event, std::uint64_t tick,
                                                         std::uint64_t order) {
      if (event.metaType == kMetaTimeSignature) {
        if (guess_) spoiled_ = true;
        return;
      }
      if (event.metaType == kMetaTrackName && track == 0 && trackName_.empty()) {
        trackName_ = TitleText(event.data);
      }
      if (event.metaType != kMetaLyric && event.metaType != kMetaText) return;
      if (event.metaType == kMetaText && event.data.starts_with(kTitleTag)) TakeTitle(event.data);
      if (xfWords_) return;  // the song's words are elsewhere
      const WordSource pair{track, event.metaType};
      TrackWords::Kind& kind = words_[track].Of(event.metaType);
      if (!std::exchange(kind.seen, true)) TryGuess(pair);
      if (guess_ && !spoiled_ && guess_->Source() == pair) {
        kind.syllables += guess_->Add(event, tick, order, kind.carried);
        spoiled_ = guess_->Overflowed();
      } else {
        kind.syllables += CountSyllables(event.data, kind.carried);
      }
    });
  }

  // A karaoke file's header names the song in "@T" texts (title, then
  // singer or author), each read once.
  void TakeTitle(std::string_view text) {
    const std::string part = TitleText(text.substr(kTitleTag.size()));
    if (part.empty() || titleTexts_ >= kMostTitleTexts) return;
    ++titleTexts_;
    if (!title_.empty()) title_ += " - ";
    title_ += part;
  }

  // Takes the words of `pair`, at its first event, for the guess: where
  // there is none yet, or the one there is found no syllable in its track.
  void TryGuess(WordSource pair) {
    if (spoiled_) return;
    if (guess_) {
      const WordSource held = guess_->Source();
      if (held.track == pair.track || words_[held.track].Of(held.metaType).syllables != 0) return;
      sink_.Restart();
      guess_.reset();
    }
    // A signature after this spoils the guess: none is added to the sorted
    // ones while it holds.
    std::sort(placed_.begin(), placed_.end(), Before);
    guess_.emplace(pair, placed_, TicksPerQuarter(), texts_, sink_, true);
  }

  static constexpr std::string_view kTitleTag = "@T";
  static constexpr int kMostTitleTexts = 3;

  // An XF file's information chunk names the song; a damaged one only
  // names it less.
  void ReadInformation() {
    const TrackSpan span = *layout_.information;
    const std::size_t size = span.end - span.begin;
    std::string buffer;
    const std::string_view chunk = input_.Get(span.begin, span.end, size, size, buffer);
    if (const std::optional<XfSongNames> names = FindXfSongNames(chunk, span.begin)) xfTitle_ = XfTitle(*names);
  }

  // Reads an XF file's karaoke chunk, whole, for its faults, its set and
  // whether it holds the song's words: a syllable that shows. Three passes
  // over it (this and the words' own) keep nothing per lyric: the chunk
  // may be as large as the file.
  bool ReadKaraoke() {
    const TrackSpan span = *layout_.karaoke;
    const std::size_t size = span.end - span.begin;
    karaoke_ = input_.Get(span.begin, span.end, size, size, karaokeBytes_);
    XfKaraokeReader scan(karaoke_, span.begin);
    EncodingGuess guess(true);
    XfLyric lyric;
    while (scan.Next(lyric)) guess.Add(lyric.text);
    encoding_ = scan.NamedEncoding();
    if (xfTitle_.empty() && scan.SongNames()) xfTitle_ = XfTitle(*scan.SongNames());
    rules_.ruby = options_.ruby;
    // Without a set named, the guess the whole song's words get later, on
    // the texts as they are.
    rules_.encoding = options_.from ? *options_.from : scan.NamedEncoding().value_or(guess.Result());
    TextArena scratch;
    XfCarry carry;
    XfKaraokeReader words(karaoke_, span.begin);
    while (!xfWords_ && words.Next(lyric)) {
      ForEachXfSyllable(lyric.text, carry, rules_, scratch, [this](const Syllable& syllable) {
        if (!syllable.value.empty()) xfWords_ = true;
      });
    }
    return xfWords_;
  }

  // The song with the karaoke chunk's words, after every track's time
  // signatures; they come after the tracks' events on the same tick.
  std::int32_t ReadXfSong() {
    SurveyTracks();
    std::sort(placed_.begin(), placed_.end(), Before);
    WordWriter writer(WordSource{layout_.tracks.size(), kMetaLyric}, placed_, TicksPerQuarter(), texts_, sink_,
                      false);
    XfKaraokeReader words(karaoke_, layout_.karaoke->begin);
    XfCarry carry;
    std::uint64_t order = 0;
    XfLyric lyric;
    while (words.Next(lyric)) writer.AddXf(lyric, order++, carry, rules_);
    return writer.Finish();
  }

  const MidiSource& input_;
  const MidiLayout layout_;
  std::string title_;
  int titleTexts_ = 0;
  std::string trackName_;
  std::vector<TrackWords> words_;
  std::vector<PlacedSignature> placed_;  // in file order, or sorted for a guess
  std::optional<WordWriter> guess_;
  bool spoiled_ = false;
  TextArena& texts_;
  RestartableEventSink& sink_;
  std::vector<std::string> warnings_;
  const MidiWordOptions& options_;
  std::optional<Encoding> encoding_;  // named by the karaoke chunk
  std::string xfTitle_;
  std::string karaokeBytes_;  // a streamed file's karaoke chunk
  std::string_view karaoke_;  // the karaoke chunk's events
  XfRules rules_;
  bool xfWords_ = false;  // the karaoke chunk's words are the song's
};

std::int32_t ReadSong(const MidiSource& input, TextArena& texts, RestartableEventSink& sink, MidiSongFacts* facts,
                      const MidiWordOptions& options) {
  SongReader reader(input, texts, sink, options);
  const std::int32_t lastMeasure = reader.Read();
  if (facts) *facts = reader.Facts();
  return lastMeasure;
}

// The set a track's words look like: ASCII where they have no other byte.
Encoding GuessOf(const std::vector<std::string_view>& texts) {
  EncodingGuess guess(/*fromMidiFile=*/true);
  bool ascii = true;
  for (const std::string_view text : texts) {
    guess.Add(text);
    ascii = ascii && IsAscii(text);
  }
  return ascii ? Encoding::kAscii : guess.Result();
}

}  // namespace

std::int32_t ReadMidiEvents(std::string_view input, TextArena& texts, RestartableEventSink& sink, MidiSongFacts* facts,
                            const MidiWordOptions& options) {
  return ReadSong(HeldMidiSource(input), texts, sink, facts, options);
}

std::int32_t ReadMidiEvents(InputStream& input, TextArena& texts, RestartableEventSink& sink, MidiSongFacts* facts,
                            const MidiWordOptions& options) {
  return ReadSong(StreamedMidiSource(input), texts, sink, facts, options);
}

MidiSummary DescribeMidiFile(std::string_view input) {
  const HeldMidiSource bytes(input);
  const MidiLayout layout = ReadLayout(bytes);
  MidiSummary summary;
  summary.format = layout.header.format;
  summary.trackCount = layout.header.trackCount;
  summary.ticksPerQuarter = layout.header.ticksPerQuarter;
  summary.warnings = layout.warnings;
  std::vector<TrackWords> words(layout.tracks.size());
  std::vector<PlacedSignature> placed;
  std::vector<std::string> ends;  // not told: --info gives the walk's warnings only
  std::uint64_t lastTick = 0;
  for (std::size_t track = 0; track < layout.tracks.size(); ++track) {
    MidiTrackSummary& described = summary.tracks.emplace_back();
    std::vector<std::string_view> lyrics, texts;
    const auto visit = [&](const MidiEvent& event, std::uint64_t, std::uint64_t) {
      if (event.metaType == kMetaTrackName && described.name.empty()) {
        described.name = event.data;
      } else if (event.metaType == kMetaLyric || event.metaType == kMetaText) {
        TrackWords::Kind& kind = words[track].Of(event.metaType);
        kind.syllables += CountSyllables(event.data, kind.carried);
        (event.metaType == kMetaLyric ? lyrics : texts).push_back(event.data);
        // A karaoke file's title: its "@T" texts.
        if (event.metaType == kMetaText && event.data.starts_with("@T") && summary.title.empty()) {
          summary.title = event.data.substr(2);
        }
      }
    };
    lastTick = std::max(lastTick, SurveyTrack(bytes, layout, track, placed, ends, visit));
    described.lyricSyllables = words[track].lyric.syllables;
    described.textSyllables = words[track].text.syllables;
    described.encoding = GuessOf(words[track].lyric.syllables != 0 ? lyrics : texts);
  }
  if (summary.title.empty() && !summary.tracks.empty()) summary.title = summary.tracks.front().name;
  const WordSource source = ChooseWords(words);
  if (source.metaType != 0) {
    summary.chosenTrack = source.track + 1;
    summary.chosenLyric = source.metaType == kMetaLyric;
  }
  std::sort(placed.begin(), placed.end(), Before);
  const std::vector<TimeSignature> changes = ClockChanges(placed);
  MeasureClock clock(layout.header.ticksPerQuarter, changes);
  for (const TimeSignature& change : changes) {
    summary.meters.push_back(MidiMeter{clock.At(change.tick).measure, change.numerator,
                                       std::int64_t{1} << change.denominatorPower});
  }
  // The last event ends the song; on a bar line, it starts no measure of its own.
  summary.measures = lastTick == 0 ? 1 : clock.At(lastTick - 1).measure;
  return summary;
}

}  // namespace lyraskein
