#include "lyrics/melody.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace lyraskein {
namespace {

// Notes a quarter note (480 ticks) long at each of `starts`, on `key`.
std::vector<SungNote> Quarters(std::vector<std::uint64_t> starts, std::int32_t key) {
  std::vector<SungNote> notes;
  for (const std::uint64_t start : starts) notes.push_back(SungNote{start, start + 480, key});
  return notes;
}

constexpr std::uint64_t kTolerance = 60;  // a 32nd note of 480 ticks a quarter

TEST(ChooseMelody, TheLineWhoseNotesStartAtTheSyllables) {
  const std::vector<std::uint64_t> syllables = {0, 480, 720, 960, 1440};
  const struct {
    const char* name;
    std::vector<NoteLine> lines;
    std::optional<std::size_t> chosen;
  } cases[] = {
      // Most karaoke files: the words on a track of their own, the tune on
      // another, beside a bass that keeps the beat.
      {"words on a track of their own",
       {{2, 1, Quarters({0, 960, 1920}, 36)}, {3, 1, Quarters({0, 480, 720, 960, 1440}, 67)}},
       1},
      // A syllable a little off its note still meets it.
      {"words a few ticks off their notes",
       {{1, 1, Quarters({10, 470, 700, 990, 1450}, 64)}, {2, 1, Quarters({0, 960}, 40)}},
       0},
      // A chord at every syllable and the tune: the tune starts fewer notes.
      {"two lines at every syllable: the one of fewer starts",
       {{1, 1, Quarters({0, 240, 480, 720, 960, 1200, 1440}, 55)},
        {2, 1, Quarters({0, 480, 720, 960, 1440}, 72)}},
       1},
      {"alike in starts: the higher",
       {{1, 1, Quarters(syllables, 43)}, {2, 1, Quarters(syllables, 67)}},
       1},
      {"alike in all: the first",
       {{1, 1, Quarters(syllables, 67)}, {2, 2, Quarters(syllables, 67)}},
       0},
      {"no note starts at a syllable", {{1, 1, Quarters({200, 1200}, 60)}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseMelody(c.lines, syllables, kTolerance), c.chosen);
  }
}

TEST(SingleVoice, TheHighestOfNotesStartedTogetherEachEndedByTheNext) {
  const std::vector<SungNote> voice =
      SingleVoice({{480, 960, 64}, {0, 720, 60}, {0, 480, 67}, {480, 600, 72}});
  EXPECT_EQ(voice, (std::vector<SungNote>{{0, 480, 67}, {480, 600, 72}}));
}

TEST(OctaveShift, TheMiddleOfTheTuneMovedIntoC3ToB4) {
  const struct {
    std::vector<std::int32_t> keys;
    int octaves;
  } cases[] = {
      {{}, 0},
      {{60, 62, 64}, 0},
      {{48, 50, 71}, 0},   // the median on the range's edges
      {{69, 71, 72}, 0},   // B4 in the middle
      {{79, 84, 86}, -2},  // a solo two octaves up
      {{72, 74, 76}, -1},
      {{36, 40, 43}, 1},  // a bass line's octave
      {{47, 45, 100}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    EXPECT_EQ(OctaveShift(c.keys), c.octaves);
  }
}

}  // namespace
}  // namespace lyraskein
