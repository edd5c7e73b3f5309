#include "midi/tempo_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lyraskein {
namespace {

TEST(TempoMap, PutsEveryTickInRealTime) {
  struct Case {
    const char* name;
    std::uint16_t division;
    std::vector<TempoChange> changes;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> centiseconds;  // tick, time
  };
  const Case cases[] = {
      {"no tempo event: 120 a minute", 480, {}, {{0, 0}, {480, 50}, {960, 100}, {48000, 5000}}},
      {"one at tick 0 replaces the default", 480, {{0, 1'000'000}}, {{480, 100}, {720, 150}}},
      {"one later: the default before it",
       480,
       {{960, 250'000}},
       {{480, 50}, {960, 100}, {1440, 125}, {1920, 150}}},
      {"many: a ritardando, each stretch from where the last ended",
       96,
       {{0, 500'000}, {96, 600'000}, {192, 700'000}, {288, 800'000}},
       {{96, 50}, {192, 110}, {288, 180}, {384, 260}, {336, 220}}},
      {"from several tracks, in any order",
       480,
       {{1920, 1'000'000}, {0, 400'000}, {960, 800'000}},
       {{960, 80}, {1920, 240}, {2400, 340}}},
      {"two on one tick: the later track's wins",
       480,
       {{480, 250'000}, {480, 2'000'000}},
       {{480, 50}, {720, 150}}},
      {"a change between two syllables moves only the later one",
       480,
       {{600, 1'000'000}},
       {{480, 50}, {600, 63}, {840, 113}}},
      {"a half rounds up, from the exact time", 3, {{0, 5'000}}, {{1, 0}, {3, 1}, {6, 1}, {9, 2}}},
      {"no rounding adds up: a third of a centisecond a tick",
       3,
       {{0, 10'000}, {3'000, 10'000}},
       {{1, 0}, {2, 1}, {2'999, 1'000}, {3'001, 1'000}, {30'001, 10'000}}},
      {"no ticks per quarter: every tick at 0", 0, {{0, 1'000'000}}, {{0, 0}, {480, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempoMap map(c.division, c.changes);
    for (const auto& [tick, time] : c.centiseconds) {
      SCOPED_TRACE("tick " + std::to_string(tick));
      EXPECT_EQ(map.CentisecondsAt(tick), time);
    }
  }
}

TEST(TempoMap, DefaultIsOneHundredAndTwentyAMinute) {
  EXPECT_EQ(TempoMap(96).CentisecondsAt(96 * 120), 6000u);
}

// A recording that starts at `origin` (a VOCALOID editor's, after its
// pre-measures): each time from there, worked out from the exact times.
TEST(TempoMap, TimesFromAnOriginExactly) {
  const TempoMap map(480, {{1920, 666'667}});  // 120, then 90 beats a minute from tick 1920
  struct Case {
    std::uint64_t origin;
    std::uint64_t tick;
    std::uint64_t centiseconds;
  };
  const Case cases[] = {
      {0, 1920, 200},   {1920, 1920, 0},  {1920, 2400, 67},  // 0.6666... s
      {960, 2400, 167}, {480, 2880, 283},                    // 1.5 s at 120, then 1.3333... s at 90
      {1920, 960, 0},                                        // before the origin
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.origin) + " to " + std::to_string(c.tick));
    EXPECT_EQ(map.CentisecondsFrom(c.origin, c.tick), c.centiseconds);
  }
  EXPECT_EQ(map.CentisecondsFrom(0, 2400), map.CentisecondsAt(2400));
}

}  // namespace
}  // namespace lyraskein
