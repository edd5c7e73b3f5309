#include "writer/karaoke_timing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "event_entries.h"
#include "reading_helpers.h"

namespace lyraskein {
namespace {

using event_entries::Lyric;
using event_entries::Signature;

TEST(FineStepParts, TheLongestStepUpToASixteenthThatIsWholeTicks) {
  const std::pair<std::uint16_t, std::optional<std::int32_t>> cases[] = {{480, 6},
                                                                         {96, 6},
                                                                         {120, 6},
                                                                         {8, 6},
                                                                         {6, 4},
                                                                         {18, 4},
                                                                         {9, std::nullopt},
                                                                         {10, std::nullopt},
                                                                         {1, std::nullopt},
                                                                         {0, std::nullopt}};
  for (const auto& [ticks, parts] : cases) {
    SCOPED_TRACE(ticks);
    EXPECT_EQ(FineStepParts(ticks), parts);
  }
}

TEST(KaraokeClock, AnEventListsSyllableIsSungOnTheStepOfItsBeat) {
  // 4/4 for two measures, then 3/8: a mode line where the denominator changes.
  const MeasureTable table = BuildMeasureDataWithSyllables(
      {Lyric("00001", "01", "la"), Signature("00003", "3/8"), Lyric("00003", "01", "la"),
       Lyric("00003", "03", "la"), Lyric("00003", "04", "la"), Lyric("00004", "02", "la"),
       Lyric("00000", "01", "la")},
      4);
  const BeatCounts beats(table);
  KaraokeClock clock(table, beats, 0);
  std::vector<std::optional<std::int64_t>> steps;
  for (std::size_t i = 0; i < table.syllables.size(); ++i) {
    steps.push_back(clock.StepOf(table.syllables[i]));
  }
  // Measure 0 and beat 4 of a 3/8 measure are never shown.
  EXPECT_EQ(steps,
            (std::vector<std::optional<std::int64_t>>{std::nullopt, 0, 8, 10, std::nullopt, 12}));
  ASSERT_EQ(clock.Modes().size(), 2u);
  EXPECT_EQ(clock.Modes()[0].step, 0);
  EXPECT_EQ(clock.Modes()[0].n, 23);
  EXPECT_EQ(clock.Modes()[1].step, 8);
  EXPECT_EQ(clock.Modes()[1].n, 11);
  EXPECT_EQ(clock.TwoBeatsAt(3), 2);
}

TEST(KaraokeClock, AMidiFilesSyllableIsSungOnTheSixteenthItsTickFallsIn) {
  const MeasureTable table = BuildMeasureDataWithSyllables(
      {Lyric("00001", "01", "la", LineBreak::kNone, 0),
       Lyric("00001", "01", "la", LineBreak::kNone, 119),
       Lyric("00001", "01", "la", LineBreak::kNone, 120), Signature("00002", "6/8"),
       Lyric("00002", "01", "la", LineBreak::kNone, 1920)},
      2);
  const BeatCounts beats(table);
  KaraokeClock clock(table, beats, 480);
  std::vector<std::optional<std::int64_t>> steps;
  for (std::size_t i = 0; i < table.syllables.size(); ++i) {
    steps.push_back(clock.StepOf(table.syllables[i]));
  }
  EXPECT_EQ(steps, (std::vector<std::optional<std::int64_t>>{0, 0, 1, 16}));
  ASSERT_EQ(clock.Modes().size(), 1u);
  EXPECT_EQ(clock.Modes()[0].n, 5);
  EXPECT_EQ(clock.TwoBeatsAt(1), 8);  // two quarter notes
  EXPECT_EQ(clock.TwoBeatsAt(2), 4);  // two eighth notes
}

TEST(CountInMarks, BeforeTheFirstWordsAndAfterAGapOfTwoMeasures) {
  // Steps of a sixteenth note: a quarter-note beat takes 4, an eighth 2.
  const StepMeter fourFour{4, 4}, twoFour{2, 4}, threeFour{3, 4}, sixEight{6, 2};
  struct Case {
    const char* what;
    std::optional<std::int64_t> previous;
    std::int64_t step;
    StepMeter meter;
    std::int32_t marks;
  } cases[] = {
      {"the song's first syllable, on beat 1 of measure 3", std::nullopt, 32, fourFour, 4},
      {"first, on beat 1 of measure 1", std::nullopt, 0, fourFour, 0},
      {"first, a beat in: too soon", std::nullopt, 4, fourFour, 0},
      {"first, two beats in: as many marks", std::nullopt, 8, fourFour, 2},
      {"first, three beats in", std::nullopt, 12, fourFour, 3},
      {"first, in 2/4: two marks at most", std::nullopt, 32, twoFour, 2},
      {"4/4, a gap of exactly two measures", 0, 32, fourFour, 4},
      {"4/4, a step less", 0, 31, fourFour, 0},
      {"2/4, exactly two measures", 10, 26, twoFour, 2},
      {"2/4, a step less", 10, 25, twoFour, 0},
      {"3/4, exactly two measures", 0, 24, threeFour, 3},
      {"3/4, a step less", 0, 23, threeFour, 0},
      {"6/8, exactly two measures: four marks, a beat an eighth", 4, 28, sixEight, 4},
      {"6/8, a step less", 4, 27, sixEight, 0},
      {"a gap of a measure", 0, 16, fourFour, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CountInMarks(c.previous, c.step, c.meter), c.marks);
  }
}

}  // namespace
}  // namespace lyraskein
