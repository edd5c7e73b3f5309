// Feeding a MIDI file's entries to the event sink (a table, never a script
// directly): time signatures merged from every track with the words of one
// (track, kind) pair, each with its position as decimal texts. Seen only by
// the MIDI reader's files and their tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/numbers.h"
#include "base/text_arena.h"
#include "midi/measure_clock.h"
#include "midi/track_decoder.h"
#include "midi/words.h"
#include "midi/xf_words.h"
#include "table/events.h"

namespace lyraskein {

// A time signature with the place it has in the merged song.
struct PlacedSignature {
  TimeSignature signature;
  std::size_t track = 0;
  std::uint64_t order = 0;  // of the event in its track
  std::size_t offset = 0;   // of the event in the input
};

// The tick-ordered merge of every track is by tick, then track, then order
// in the track.
inline bool Before(const PlacedSignature& a, const PlacedSignature& b) {
  if (a.signature.tick != b.signature.tick) return a.signature.tick < b.signature.tick;
  if (a.track != b.track) return a.track < b.track;
  return a.order < b.order;
}

// The changes a MeasureClock takes from signatures sorted by Before: one
// per tick, of several the last.
std::vector<TimeSignature> ClockChanges(const std::vector<PlacedSignature>& placed);

// Hands entries to the sink with their positions as decimal texts. Each
// beat number is written to the arena once; the measure's text is the
// feeder's own, and lasts only until the measure changes: a million
// syllables make no million small texts, nor 99,999 measures 99,999.
class EntryFeeder {
 public:
  // A `tentative` feeder stops at an event past the last measure instead
  // of ending the run: its words may not be the song's.
  EntryFeeder(std::uint16_t ticksPerQuarter, const std::vector<TimeSignature>& changes,
              TextArena& texts, EventSink& sink, bool tentative)
      : clock_(ticksPerQuarter, changes), texts_(texts), sink_(sink), tentative_(tentative) {}
  EntryFeeder(const EntryFeeder&) = delete;  // its measure text points into it
  EntryFeeder& operator=(const EntryFeeder&) = delete;

  void Add(std::uint64_t tick, std::size_t offset, EventKind kind, std::string_view value,
           LineBreak breakBefore, TakenMarks marks = {}) {
    if (overflowed_) return;
    if (tick != lastTick_ || !any_) {
      const BeatPosition position = clock_.At(tick);
      if (position.measure > INT32_MAX) {
        if (tentative_) {
          overflowed_ = true;
          return;
        }
        MidiFileFailure(offset, "event past measure 2147483647");
      }
      if (position.measure != measure_ || !any_) {
        measure_ = position.measure;
        char* const end = measureDigits_ + sizeof measureDigits_;
        const char* const begin = DigitsBefore(end, static_cast<std::uint64_t>(measure_));
        measureText_ = std::string_view(begin, static_cast<std::size_t>(end - begin));
      }
      beatText_ = BeatText(position.beat);
      lastTick_ = tick;
      any_ = true;
    }
    sink_.Add(EventEntry{measureText_, beatText_, kind, value, breakBefore,
                         static_cast<std::int64_t>(tick), kNoOffset, marks});
  }

  // The value an exported event list gives a time signature: "6/8 24 8".
  void AddSignature(const PlacedSignature& placed);

  bool Any() const { return any_; }
  bool Overflowed() const { return overflowed_; }
  std::int32_t LastMeasure() const { return static_cast<std::int32_t>(measure_); }

 private:
  std::string_view BeatText(std::int64_t beat);

  MeasureClock clock_;
  TextArena& texts_;
  EventSink& sink_;
  std::vector<std::string_view> beatTexts_;  // beats are under 2 * 255 + 1
  std::uint64_t lastTick_ = 0;
  std::int64_t measure_ = 0;
  char measureDigits_[24];
  std::string_view measureText_;  // in measureDigits_
  std::string_view beatText_;
  bool any_ = false;
  bool tentative_;
  bool overflowed_ = false;
};

// Hands the words of one (track, kind) pair to the sink, each after the
// time signatures that come before it in the merged song, and the rest of
// them at the end. Not to be moved: the clock keeps a reference to changes_.
class WordFeeder {
 public:
  // `placed`: sorted by Before; it must outlive the feeder, unchanged.
  WordFeeder(WordSource source, const std::vector<PlacedSignature>& placed,
             std::uint16_t ticksPerQuarter, TextArena& texts, EventSink& sink, bool tentative)
      : source_(source),
        kind_(source.metaType == kMetaLyric ? EventKind::kLyric : EventKind::kText),
        placed_(placed),
        changes_(ClockChanges(placed_)),
        texts_(texts),
        entries_(ticksPerQuarter, changes_, texts, sink, tentative) {}
  WordFeeder(const WordFeeder&) = delete;
  WordFeeder& operator=(const WordFeeder&) = delete;

  // The syllables of a word event of the pair at `tick`, the event's
  // `order` in its track, with the break the event before passed on in
  // `carried`; returns how many are not empty.
  std::int64_t Add(const MidiEvent& event, std::uint64_t tick, std::uint64_t order,
                   LineBreak& carried) {
    return AddCut(tick, order, event.offset, [&](auto visit) {
      carried = ForEachSyllable(event.data, carried, &texts_, visit);
    });
  }

  // The same for the `order`-th lyric of an XF file's karaoke chunk.
  std::int64_t AddXf(const XfLyric& lyric, std::uint64_t order, XfCarry& carry,
                     const XfRules& rules) {
    return AddCut(lyric.tick, order, lyric.offset,
                  [&](auto visit) { ForEachXfSyllable(lyric.text, carry, rules, texts_, visit); });
  }

  // Hands over the time signatures after the last word; returns the
  // measure of the last entry.
  std::int32_t Finish();

  WordSource Source() const { return source_; }
  bool Overflowed() const { return entries_.Overflowed(); }

 private:
  // Hands over the signatures before the event at `offset`, then the
  // syllables `cut(visit)` visits.
  template <typename Cut>
  std::int64_t AddCut(std::uint64_t tick, std::uint64_t order, std::size_t offset, Cut cut) {
    const PlacedSignature here{TimeSignature{tick, 0, 0, 0, 0}, source_.track, order, offset};
    while (next_ < placed_.size() && Before(placed_[next_], here))
      entries_.AddSignature(placed_[next_++]);
    std::int64_t count = 0;
    cut([&](const Syllable& syllable) {
      if (!syllable.value.empty()) ++count;
      entries_.Add(tick, offset, kind_, syllable.value, syllable.breakBefore, syllable.marks);
    });
    return count;
  }

  WordSource source_;
  EventKind kind_;
  const std::vector<PlacedSignature>& placed_;
  std::vector<TimeSignature> changes_;
  TextArena& texts_;
  EntryFeeder entries_;
  std::size_t next_ = 0;
};

}  // namespace lyraskein
