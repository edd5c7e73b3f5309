#include "midi/midi_summary.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/encodings.h"
#include "midi/chunks.h"
#include "midi/measure_clock.h"
#include "midi/source.h"
#include "midi/title.h"
#include "midi/track_decoder.h"
#include "midi/track_survey.h"
#include "midi/word_writer.h"
#include "midi/words.h"
#include "midi/xf_song_reader.h"
#include "midi/xf_words.h"

namespace lyraskein {

namespace {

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

MidiSummary DescribeMidiFile(std::string_view input, MidiDamageReporter* damage) {
  const HeldMidiSource bytes(input);
  const MidiLayout layout = ReadLayout(bytes, damage);
  MidiSummary summary;
  summary.format = layout.header.format;
  summary.trackCount = layout.header.trackCount;
  summary.ticksPerQuarter = layout.header.ticksPerQuarter;
  TitleFinder titles;
  std::string unused;  // a file held whole needs no buffer
  if (layout.information) {
    if (const auto names = ReadXfInformation(bytes, *layout.information, unused))
      titles.AddXfNames(*names);
  }
  XfKaraokeSummary karaoke;
  if (layout.karaoke) {
    const TrackSpan span = *layout.karaoke;
    karaoke = DescribeXfKaraoke(input.substr(span.begin, span.end - span.begin), span.begin);
    if (karaoke.names) titles.AddXfNames(*karaoke.names);
  }
  std::vector<TrackWords> words(layout.tracks.size());
  std::vector<std::vector<std::string_view>> lyrics(layout.tracks.size()),
      texts(layout.tracks.size());
  std::vector<PlacedSignature> placed;
  MidiDamageReporter* const ends = nullptr;  // not told: --info tells the walk's damage only
  std::uint64_t lastTick = 0;
  for (std::size_t track = 0; track < layout.tracks.size(); ++track) {
    MidiTrackSummary& described = summary.tracks.emplace_back();
    const auto visit = [&](const MidiEvent& event, std::uint64_t, std::uint64_t) {
      if (event.metaType != kMetaTimeSignature) titles.AddMeta(track, event.metaType, event.data);
      if (event.metaType == kMetaTrackName && described.name.empty()) {
        described.name = event.data;
      } else if (event.metaType == kMetaLyric || event.metaType == kMetaText) {
        TrackWords::Kind& kind = words[track].Of(event.metaType);
        kind.syllables += CountSyllables(event.data, kind.carried);
        (event.metaType == kMetaLyric ? lyrics : texts)[track].push_back(event.data);
      }
    };
    lastTick = std::max(lastTick, SurveyTrack(bytes, layout, track, placed, ends, visit));
    described.lyricSyllables = words[track].lyric.syllables;
    described.textSyllables = words[track].text.syllables;
    described.encoding = GuessOf(words[track].lyric.syllables != 0 ? lyrics[track] : texts[track]);
  }
  const WordSource source = ChooseWords(words);
  // The title in the set a conversion would read the words in: the one the
  // karaoke chunk names, else the guess from the words it would take.
  // Words all ASCII are guessed CP1252, as a conversion guesses them.
  Encoding set = Encoding::kCp1252;
  if (source.HasWords()) {
    summary.chosenTrack = source.track + 1;
    summary.chosenLyric = source.metaType == kMetaLyric;
    set = GuessOf((summary.chosenLyric ? lyrics : texts)[source.track]);
    if (set == Encoding::kAscii) set = Encoding::kCp1252;
  }
  set = karaoke.named.value_or(karaoke.guessed.value_or(set));
  summary.title = titles.Title().Text(set);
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
