/*
 * Turns the settings documents of a VOCALOID sequence's voice tracks into one run of lyrics and
 * time signatures. FeedVocalSong reads every document before it picks a voice, so one that cannot
 * be read ends the run even if another voice would have been taken. It then walks the chosen
 * voice's notes beside the signatures and feeds both by tick. The song's origin comes from
 * TickOfMeasure, which counts bars through the meter changes.
 */
#include "midi/vsq_song.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/stop.h"
#include "midi/source.h"

namespace lyraskein {

namespace {

// The notes of one document as a display and UltraStar take them.
std::vector<SequenceNote> NotesOf(const VsqDocument& document) {
  std::vector<SequenceNote> notes;
  notes.reserve(document.notes.size());
  for (const VsqNote& note : document.notes) {
    // A held note stays in the list with an empty syllable, because its length still counts when
    // FeedVocalSong measures rests. The syllables are copied into strings, as the document is gone
    // once its voice has been read.
    const bool held = note.lyric == "-";
    notes.push_back(SequenceNote{note.tick, note.length, note.noteNumber,
                                 held ? std::string() : std::string(ApplyValueRule(note.lyric)),
                                 held});
  }
  return notes;
}

std::string VoiceNumbers(const std::vector<VoiceTrack>& voices) {
  std::string numbers;
  for (const VoiceTrack& voice : voices) {
    if (voice.syllables == 0) continue;
    numbers += (numbers.empty() ? "" : ", ") + std::to_string(voice.track);
  }
  return numbers.empty() ? "none" : numbers;
}

}  // namespace

std::uint64_t TickOfMeasure(const std::vector<TimeSignature>& changes,
                            std::uint16_t ticksPerQuarter, std::int64_t measure) {
  std::uint64_t start = 0;
  std::int64_t at = 1;
  // 4/4 holds until a signature takes over; one at tick 0 does so at once.
  std::uint64_t bar = std::uint64_t{4} * ticksPerQuarter;
  std::size_t next = 0;
  for (;;) {
    while (next < changes.size() && changes[next].tick <= start) {
      const TimeSignature& s = changes[next++];
      bar = (std::uint64_t{s.numerator} * 4 * ticksPerQuarter) >> s.denominatorPower;
    }
    const std::uint64_t wanted = start + static_cast<std::uint64_t>(measure - at) * bar;
    if (next == changes.size() || wanted <= changes[next].tick) return wanted;
    // A signature starts a new measure, cutting the one before it short.
    const std::uint64_t until = changes[next].tick;
    // Rounded up, so a bar cut short still counts: with 1920-tick bars and a change at tick 2000,
    // `at` goes from 1 to 3. If that change is to 3/4 at 480 ticks a quarter, measure 5 starts at
    // 2000 + 2 * 1440 = 4880. A bar of 0 ticks never reaches this division: `wanted` is then
    // `start`, which lies before the next change.
    at += static_cast<std::int64_t>((until - start + bar - 1) / bar);
    start = until;
    if (at >= measure) return start;
  }
}

std::int32_t FeedVocalSong(const std::vector<VoiceText>& voices,
                           const std::vector<PlacedSignature>& placed,
                           std::uint16_t ticksPerQuarter, std::size_t track, TextArena& texts,
                           EventSink& sink, VocalSequence& sequence) {
  // `notes`, `voices` and `sequence.voices` are read by one shared index below, so
  // `sequence.voices` must come in empty.
  std::vector<std::vector<SequenceNote>> notes;
  std::optional<std::int64_t> preMeasure;
  for (const VoiceText& voice : voices) {
    std::string whyNot;
    const std::optional<VsqDocument> document = ReadVsqDocument(voice.pieces.Text(), whyNot);
    if (!document) {
      MidiFileFailure(voice.offset, "track " + std::to_string(voice.track + 1) +
                                        ": its VOCALOID settings cannot be read: " + whyNot);
    }
    // The first document that states a pre-measure sets it for the song, even when another voice
    // is chosen.
    if (!preMeasure) preMeasure = document->preMeasure;
    notes.push_back(NotesOf(*document));
    VoiceTrack& summary = sequence.voices.emplace_back();
    summary.track = voice.track + 1;
    summary.name = document->name;
    summary.notes = notes.back().size();
    summary.syllables = static_cast<std::size_t>(
        std::count_if(notes.back().begin(), notes.back().end(), ShowsSyllable));
  }
  std::size_t chosen = voices.size();
  for (std::size_t v = 0; v < voices.size(); ++v) {
    const bool named = track == 0 || sequence.voices[v].track == track;
    if (named && sequence.voices[v].syllables != 0) {
      chosen = v;
      break;
    }
  }
  if (chosen == voices.size()) {
    if (track != 0) {
      FatalStop(Fatal::kUsage, "--track " + std::to_string(track) +
                                   ": the track sings no note of the VOCALOID sequence (its "
                                   "voice tracks with words: " +
                                   VoiceNumbers(sequence.voices) + ")");
    }
    FatalStop(Fatal::kNoLyrics,
              "nothing to convert: no voice track of the VOCALOID sequence sings a syllable");
  }
  const std::vector<TimeSignature> changes = ClockChanges(placed);
  sequence.track = sequence.voices[chosen].track;
  sequence.preMeasures = preMeasure.value_or(0);
  // Measures count from 1: 4 pre-measures put the origin at the start of measure 5, and none puts
  // it at tick 0.
  sequence.originTick = TickOfMeasure(changes, ticksPerQuarter, sequence.preMeasures + 1);
  sequence.notes = std::move(notes[chosen]);

  EntryFeeder entries(ticksPerQuarter, changes, texts, sink, false);
  const std::size_t offset = voices[chosen].offset;
  std::size_t nextSignature = 0;
  std::uint64_t sungUntil = 0;  // where the notes so far end
  bool any = false;
  for (const SequenceNote& note : sequence.notes) {
    const std::uint64_t gap = note.tick > sungUntil ? note.tick - sungUntil : 0;
    // The maximum keeps a short note inside a longer one from moving the end back. Notes that show
    // no syllable count too: after a note at 0 and a "-" at 480, both 480 long, a note at 960 has
    // no gap.
    sungUntil = std::max(sungUntil, note.tick + note.length);
    if (!ShowsSyllable(note)) continue;
    // A signature at the note's own tick goes in ahead of the lyric.
    while (nextSignature < placed.size() && placed[nextSignature].signature.tick <= note.tick)
      entries.AddSignature(placed[nextSignature++]);
    entries.Add(note.tick, offset, EventKind::kLyric, texts.Copy(note.syllable),
                any ? BreakAfterRest(gap, ticksPerQuarter) : LineBreak::kNone);
    any = true;
  }
  while (nextSignature < placed.size()) entries.AddSignature(placed[nextSignature++]);
  return entries.LastMeasure();
}

}  // namespace lyraskein
