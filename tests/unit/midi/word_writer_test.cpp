#include "midi/word_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "midi_reading.h"
#include "run_stop.h"

namespace lyraskein {
namespace {

using midi_reading::Collector;
using midi_reading::Entry;
using midi_reading::Sig;
using midi_reading::Word;

constexpr std::uint16_t kQuarter = 480;

// A 6/8 signature at `tick`, the `order`-th event of `track`.
PlacedSignature SixEight(std::uint64_t tick, std::size_t track, std::uint64_t order) {
  return PlacedSignature{TimeSignature{tick, 6, 3, 24, 8}, track, order, 0};
}

MidiEvent Event(std::string_view text) { return MidiEvent{0, 0xFF, kMetaLyric, text, 0}; }

TEST(EntryFeeder, GivesPositionsAsDecimalTextsAndSignaturesAsExported) {
  TextArena texts;
  Collector sink;
  const std::vector<TimeSignature> changes = {TimeSignature{0, 4, 2, 24, 8}};
  EntryFeeder feeder(kQuarter, changes, texts, sink, false);
  EXPECT_FALSE(feeder.Any());
  feeder.Add(0, 0, EventKind::kLyric, "a", LineBreak::kNone);
  feeder.Add(480, 0, EventKind::kText, "b", LineBreak::kLine);
  feeder.Add(480 * 4 * 11 + 960, 0, EventKind::kLyric, "c", LineBreak::kVerse);
  feeder.AddSignature(SixEight(480 * 4 * 12, 0, 0));
  EXPECT_EQ(sink.entries, (std::vector<Entry>{
                              Word("1", "1", "a"),
                              Word("1", "2", "b", LineBreak::kLine, EventKind::kText),
                              Word("12", "3", "c", LineBreak::kVerse),
                              Sig("13", "1", "6/8 24 8"),
                          }));
  EXPECT_TRUE(feeder.Any());
  EXPECT_EQ(feeder.LastMeasure(), 13);
}

TEST(EntryFeeder, PastTheLastMeasureStopsTheRunUnlessTentative) {
  // One tick a quarter note: a measure is four ticks.
  const std::vector<TimeSignature> changes;
  const std::uint64_t past = std::uint64_t{4} * INT32_MAX;
  TextArena texts;
  Collector sink;
  EntryFeeder tentative(1, changes, texts, sink, true);
  tentative.Add(past - 1, 0, EventKind::kLyric, "last", LineBreak::kNone);
  tentative.Add(past, 0, EventKind::kLyric, "past", LineBreak::kNone);
  tentative.Add(0, 0, EventKind::kLyric, "after", LineBreak::kNone);
  EXPECT_TRUE(tentative.Overflowed());
  EXPECT_EQ(sink.entries, (std::vector<Entry>{Word("2147483647", "4", "last")}));

  EntryFeeder sure(1, changes, texts, sink, false);
  const RunStop stop =
      StopOf([&] { sure.Add(past, 77, EventKind::kLyric, "past", LineBreak::kNone); });
  EXPECT_EQ(stop.message, "byte 77: event past measure 2147483647");
}

TEST(WordFeeder, PutsEachSignatureWhereItFallsInTheMergedSong) {
  // Track 1's words; signatures of tracks 0 and 2, sorted by Before.
  const std::vector<PlacedSignature> placed = {SixEight(0, 0, 0), SixEight(1440, 0, 1),
                                               SixEight(1440, 2, 0), SixEight(2880, 1, 9)};
  TextArena texts;
  Collector sink;
  WordFeeder feeder(WordSource{1, kMetaLyric}, placed, kQuarter, texts, sink, false);
  LineBreak carried = LineBreak::kNone;
  EXPECT_EQ(feeder.Add(Event("la\r"), 0, 0, carried), 1);
  // On the same tick: after track 0's signature, before track 2's.
  EXPECT_EQ(feeder.Add(Event("li\rlo"), 1440, 3, carried), 2);
  // Track 1's own signature comes after its event 8, before its event 9.
  EXPECT_EQ(feeder.Add(Event("@x"), 2880, 8, carried), 0);
  EXPECT_EQ(feeder.Finish(), 3);
  EXPECT_EQ(sink.entries, (std::vector<Entry>{
                              Sig("1", "1", "6/8 24 8"),
                              Word("1", "1", "la"),
                              Sig("2", "1", "6/8 24 8"),
                              Word("2", "1", "li", LineBreak::kLine),
                              Word("2", "1", "lo", LineBreak::kLine),
                              Sig("2", "1", "6/8 24 8"),
                              Word("3", "1", ""),
                              Sig("3", "1", "6/8 24 8"),
                          }));
  EXPECT_EQ(carried, LineBreak::kNone);
}

TEST(WordFeeder, WithNothingToHandOverIsTheNoLyricsStop) {
  const std::vector<PlacedSignature> placed;
  TextArena texts;
  Collector sink;
  WordFeeder feeder(WordSource{0, kMetaText}, placed, kQuarter, texts, sink, false);
  const RunStop stop = StopOf([&] { feeder.Finish(); });
  EXPECT_EQ(stop.kind, RunStop::Kind::kFatal);
  EXPECT_EQ(stop.fatal, Fatal::kNoLyrics);
}

}  // namespace
}  // namespace lyraskein
