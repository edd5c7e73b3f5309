#include "midi/midi_file.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "base/encodings.h"
#include "midi/chunks.h"
#include "midi/measure_clock.h"
#include "midi/note_lines.h"
#include "midi/source.h"
#include "midi/title.h"
#include "midi/track_decoder.h"
#include "midi/track_survey.h"
#include "midi/vsq_song.h"
#include "midi/word_writer.h"
#include "midi/words.h"
#include "midi/xf_song_reader.h"
#include "midi/xf_words.h"
#include "table/events.h"

namespace lyraskein {

namespace {

// The microseconds a quarter note lasts, as a set-tempo event's first three
// bytes state them.
std::uint32_t TempoOf(std::string_view data) {
  const auto byte = [&](std::size_t i) {
    return std::uint32_t{static_cast<unsigned char>(data[i])};
  };
  return (byte(0) << 16) | (byte(1) << 8) | byte(2);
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
// second pass hands over the song's words. An XF file's karaoke chunk, read
// by XfSongReader, may hold the words instead; the title is TitleFinder's.
class MidiSongReader {
 public:
  MidiSongReader(const MidiSource& input, TextArena& texts, RestartableEventSink& sink,
                 const MidiWordOptions& options)
      : input_(input),
        layout_(ReadLayout(input, options.damage)),
        words_(layout_.tracks.size()),
        texts_(texts),
        sink_(sink),
        options_(options) {}

  MidiSongFacts Facts() const {
    MidiSongFacts facts{TicksPerQuarter(),
                        titles_.Title(),
                        xf_ ? xf_->NamedEncoding() : std::nullopt,
                        origin_,
                        TempoMap(TicksPerQuarter(), tempos_),
                        lastTick_,
                        {},
                        std::nullopt};
    if (vocal_) {
      // A VOCALOID editor writes Shift_JIS, and names its tracks "Master
      // Track" and "Voice1": no title.
      facts.title = SongTitle();
      facts.encoding = Encoding::kShiftJis;
      facts.vocal = vocal_;
    }
    return facts;
  }

  std::int32_t Read() {
    if (layout_.information) {
      std::string buffer;
      if (const auto names = ReadXfInformation(input_, *layout_.information, buffer))
        titles_.AddXfNames(*names);
    }
    // Words chosen by track are a track's, whatever the karaoke chunk holds.
    if (layout_.karaoke && options_.track == 0) {
      xf_.emplace(input_, *layout_.karaoke, options_.from, options_.ruby, options_.readingsAbove);
      if (xf_->Names()) titles_.AddXfNames(*xf_->Names());
      if (xf_->HasWords()) return ReadXfSong();
    }
    SurveyTracks();
    if (!voices_.empty()) return ReadVocalSong();
    const WordSource source = ChooseWords(words_, options_.track);
    // Meters and notes only: a script of empty beats would show nothing.
    if (!source.HasWords()) {
      FatalStop(Fatal::kNoLyrics,
                "nothing to convert: no lyric or text event of any track holds a word");
    }
    origin_ = WordsOrigin{source.track + 1, source.metaType == kMetaLyric};
    if (guess_ && !spoiled_ && guess_->Source() == source) return guess_->Finish();
    if (guess_) sink_.Restart();
    guess_.reset();
    // Before is a total order: sorted again, the signatures fall in place
    // whatever order a guess left them in.
    std::sort(placed_.begin(), placed_.end(), Before);
    WordFeeder feeder(source, placed_, TicksPerQuarter(), texts_, sink_, false);
    TrackDecoder decoder(input_, layout_.tracks[source.track]);
    MidiEvent event;
    std::uint64_t tick = 0;
    std::uint64_t order = 0;
    LineBreak carried = LineBreak::kNone;
    while (decoder.NextMeta(event, tick, order)) {
      if (event.status == 0xFF && event.metaType == source.metaType)
        feeder.Add(event, tick, order, carried);
    }
    return feeder.Finish();
  }

 private:
  std::uint16_t TicksPerQuarter() const { return layout_.header.ticksPerQuarter; }
  bool XfWords() const { return xf_ && xf_->HasWords(); }

  // Every track, for its meters and words. A track's end is told of only
  // where the walk found nothing wrong: a file cut short or out of step
  // ends its tracks wrongly too.
  void SurveyTracks() {
    MidiDamageReporter* ends = layout_.damaged ? nullptr : options_.damage;
    for (std::size_t track = 0; track < layout_.tracks.size(); ++track) Survey(track, ends);
  }

  void Survey(std::size_t track, MidiDamageReporter* ends) {
    const std::uint64_t end =
        SurveyTrack(input_, layout_, track, placed_, ends,
                    [&](const MidiEvent& event, std::uint64_t tick, std::uint64_t order) {
                      if (event.metaType == kMetaSetTempo) {
                        // One of fewer than three bytes states no tempo, and changes none.
                        if (event.data.size() >= 3)
                          tempos_.push_back(TempoChange{tick, TempoOf(event.data)});
                        return;
                      }
                      if (event.metaType == kMetaTimeSignature) {
                        if (guess_) spoiled_ = true;
                        return;
                      }
                      if (event.metaType == kMetaText && TakePiece(track, event)) return;
                      titles_.AddMeta(track, event.metaType, event.data);
                      if (event.metaType != kMetaLyric && event.metaType != kMetaText) return;
                      if (XfWords()) return;  // the song's words are elsewhere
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
    lastTick_ = std::max(lastTick_, end);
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

  // A piece of a VOCALOID sequence's settings, which are never words: kept
  // to be read with the rest of its track's. False for any other text.
  bool TakePiece(std::size_t track, const MidiEvent& event) {
    std::uint64_t number = 0;
    std::string_view piece;
    if (!TakeVsqPiece(event.data, number, piece)) return false;
    if (voices_.empty() || voices_.back().track != track) {
      voices_.push_back(VoiceText{track, event.offset, {}});
    }
    VsqPieces& pieces = voices_.back().pieces;
    if (!pieces.Add(number, piece)) {
      MidiFileFailure(event.offset, "track " + std::to_string(track + 1) +
                                        ": VOCALOID settings piece " + std::to_string(number) +
                                        " comes where piece " + std::to_string(pieces.Expected()) +
                                        " belongs (a piece is missing)");
    }
    return true;
  }

  // The song of a VOCALOID sequence: the notes of one voice track, with
  // every track's meters; what a guess took from other texts is forgotten.
  std::int32_t ReadVocalSong() {
    if (guess_) sink_.Restart();
    guess_.reset();
    std::sort(placed_.begin(), placed_.end(), Before);
    VocalSequence sequence;
    const std::int32_t lastMeasure =
        FeedVocalSong(voices_, placed_, TicksPerQuarter(), options_.track, texts_, sink_, sequence);
    origin_ = WordsOrigin{sequence.track, true};
    vocal_ = std::move(sequence);
    return lastMeasure;
  }

  // The song with the karaoke chunk's words, after every track's time
  // signatures; they come after the tracks' events on the same tick.
  std::int32_t ReadXfSong() {
    SurveyTracks();
    std::sort(placed_.begin(), placed_.end(), Before);
    WordFeeder feeder(WordSource{layout_.tracks.size(), kMetaLyric}, placed_, TicksPerQuarter(),
                      texts_, sink_, false);
    xf_->Feed(feeder);
    return feeder.Finish();
  }

  const MidiSource& input_;
  const MidiLayout layout_;
  TitleFinder titles_;
  std::vector<TrackWords> words_;
  std::vector<PlacedSignature> placed_;  // in file order, or sorted for a guess
  std::optional<WordFeeder> guess_;
  bool spoiled_ = false;
  TextArena& texts_;
  RestartableEventSink& sink_;
  const MidiWordOptions& options_;
  std::optional<XfSongReader> xf_;   // an XF file's karaoke chunk, where words are chosen by it
  WordsOrigin origin_;               // the karaoke chunk's, unless a track's were taken
  std::vector<TempoChange> tempos_;  // tracks in file order, each in time order
  std::uint64_t lastTick_ = 0;
  std::vector<VoiceText> voices_;  // a VOCALOID sequence's settings, by track
  std::optional<VocalSequence> vocal_;
};

std::int32_t ReadSong(const MidiSource& input, TextArena& texts, RestartableEventSink& sink,
                      MidiSongFacts* facts, const MidiWordOptions& options) {
  MidiSongReader reader(input, texts, sink, options);
  const std::int32_t lastMeasure = reader.Read();
  if (facts) {
    *facts = reader.Facts();
    if (options.notes) facts->notes = ReadNoteLines(input, ReadLayout(input));
  }
  return lastMeasure;
}

}  // namespace

std::int32_t ReadMidiEvents(std::string_view input, TextArena& texts, RestartableEventSink& sink,
                            MidiSongFacts* facts, const MidiWordOptions& options) {
  return ReadSong(HeldMidiSource(input), texts, sink, facts, options);
}

std::int32_t ReadMidiEvents(InputStream& input, TextArena& texts, RestartableEventSink& sink,
                            MidiSongFacts* facts, const MidiWordOptions& options) {
  return ReadSong(StreamedMidiSource(input), texts, sink, facts, options);
}

}  // namespace lyraskein
