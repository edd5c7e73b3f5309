#include "midi/measure_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace lyraskein {
namespace {

// The statement of the rule, as the exporter has it: walk the signature
// changes from the start each time.
BeatPosition PlainPosition(std::uint16_t division, const std::vector<TimeSignature>& changes,
                           std::uint64_t tick) {
  std::vector<TimeSignature> sigs{TimeSignature{0, 4, 2, 24, 8}};
  for (const TimeSignature& change : changes) {
    if (sigs.back().tick == change.tick) sigs.pop_back();
    sigs.push_back(change);
  }
  std::int64_t measure = 1;
  std::uint64_t start = 0;
  for (std::size_t i = 0; i < sigs.size(); ++i) {
    const std::int64_t denominator = std::int64_t{1} << sigs[i].denominatorPower;
    const std::int64_t bar = sigs[i].numerator * division * 4 / denominator;
    if (i + 1 == sigs.size() || tick < sigs[i + 1].tick) {
      const auto offset = static_cast<std::int64_t>(tick - start);
      const std::int64_t beat = division * 4 / denominator;
      return BeatPosition{measure + offset / bar, offset % bar / beat + 1};
    }
    const auto span = static_cast<std::int64_t>(sigs[i + 1].tick - start);
    measure += (span + bar - 1) / bar;
    start = sigs[i + 1].tick;
  }
  return {};
}

TEST(MidiMeasureClock, PlacesTicksOnMeasuresAndBeats) {
  struct Case {
    const char* name;
    std::uint16_t division;
    std::vector<TimeSignature> changes;
    std::vector<std::pair<std::uint64_t, BeatPosition>> ticks;
  };
  const Case cases[] = {
      {"4/4 until a signature",
       480,
       {},
       {{0, {1, 1}},
        {479, {1, 1}},
        {480, {1, 2}},
        {1919, {1, 4}},
        {1920, {2, 1}},
        {19200, {11, 1}}}},
      {"one at tick 0 replaces 4/4",
       480,
       {{0, 3, 2, 24, 8}},
       {{0, {1, 1}}, {1440, {2, 1}}, {2879, {2, 3}}}},
      {"6/8: beats of an eighth",
       96,
       {{0, 6, 3, 36, 8}},
       {{47, {1, 1}}, {48, {1, 2}}, {287, {1, 6}}, {288, {2, 1}}}},
      {"a change cuts a bar short and starts a measure",
       480,
       {{2400, 3, 2, 24, 8}},
       {{1920, {2, 1}}, {2399, {2, 1}}, {2400, {3, 1}}, {2400 + 1440, {4, 1}}}},
      {"a change on a bar line",
       480,
       {{3840, 2, 2, 24, 8}, {3840 + 960 * 2, 5, 3, 24, 8}},
       {{3839, {2, 4}},
        {3840, {3, 1}},
        {3840 + 960, {4, 1}},
        {5760, {5, 1}},
        {5760 + 1200, {6, 1}}}},
      {"a bar of more beats than its numerator",
       96,
       {{0, 3, 8, 24, 8}},  // beat 1 tick, bar 4
       {{0, {1, 1}}, {3, {1, 4}}, {5, {2, 2}}}},
      {"bar and beat rounded apart",
       96,
       {{0, 3, 7, 24, 8}},  // beat 3 ticks, bar 9
       {{8, {1, 3}}, {9, {2, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasureClock clock(c.division, c.changes);
    for (const auto& [tick, expected] : c.ticks) {
      SCOPED_TRACE("tick " + std::to_string(tick));
      const BeatPosition got = clock.At(tick);
      EXPECT_EQ(got.measure, expected.measure);
      EXPECT_EQ(got.beat, expected.beat);
      const BeatPosition plain = PlainPosition(c.division, c.changes, tick);
      EXPECT_EQ(plain.measure, expected.measure) << "the table itself is wrong";
      EXPECT_EQ(plain.beat, expected.beat) << "the table itself is wrong";
    }
  }
}

TEST(MidiMeasureClock, AgreesWithThePlainWalkOnRandomSongs) {
  std::mt19937 random(20240611);
  for (int song = 0; song < 300; ++song) {
    const std::uint16_t division = std::uniform_int_distribution<int>(1, 1000)(random);
    std::vector<TimeSignature> changes;
    std::uint64_t tick = 0;
    const int count = std::uniform_int_distribution<int>(0, 6)(random);
    for (int i = 0; i < count; ++i) {
      tick += std::uniform_int_distribution<int>(i == 0 ? 0 : 1, 5000)(random);
      int power = std::uniform_int_distribution<int>(0, 5)(random);
      while ((4 * division >> power) == 0) --power;
      changes.push_back(TimeSignature{
          tick, static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 13)(random)),
          static_cast<std::uint8_t>(power), 24, 8});
    }
    MeasureClock clock(division, changes);
    std::uint64_t at = 0;
    for (int step = 0; step < 60; ++step) {
      at += std::uniform_int_distribution<int>(0, 700)(random);
      SCOPED_TRACE("song " + std::to_string(song) + " tick " + std::to_string(at));
      const BeatPosition got = clock.At(at);
      const BeatPosition plain = PlainPosition(division, changes, at);
      ASSERT_EQ(got.measure, plain.measure);
      ASSERT_EQ(got.beat, plain.beat);
    }
  }
}

}  // namespace
}  // namespace lyraskein
