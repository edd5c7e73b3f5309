#include "lyrics/sung_syllables.h"

#include <gtest/gtest.h>

#include <vector>

namespace lyraskein {
namespace {

using Kind = PlacedNote::Kind;

// 480 ticks a quarter note: a 32nd note's tolerance, a free syllable held a
// quarter note at most.
constexpr PlacementRules kRules{60, 480};

TEST(PlaceSyllables, EachSyllableOnTheMelodyNoteSoundingThere) {
  const struct {
    const char* name;
    SungPhrases phrases;
    std::vector<SungNote> melody;
    std::vector<PlacedNote> placed;  // of the one phrase
  } cases[] = {
      {"a note a syllable",
       {{{"la", 0}, {"lu", 480}}},
       {{0, 480, 60}, {480, 960, 62}},
       {{Kind::kSung, 0, 480, 60, "la"}, {Kind::kSung, 480, 960, 62, "lu"}}},
      // The note sounds on after the next syllable starts: it ends there.
      {"a note longer than its syllable",
       {{{"la", 0}, {"lu", 240}}},
       {{0, 960, 60}},
       {{Kind::kSung, 0, 240, 60, "la"}, {Kind::kSung, 240, 960, 60, "lu"}}},
      {"two syllables on one note",
       {{{"a", 0}, {"men", 480}}},
       {{0, 1920, 65}},
       {{Kind::kSung, 0, 480, 65, "a"}, {Kind::kSung, 480, 1920, 65, "men"}}},
      // A melisma: the notes after the first, up to the next syllable.
      {"a syllable over three notes",
       {{{"Ah", 0}, {"men", 1440}}},
       {{0, 480, 60}, {480, 960, 62}, {960, 1440, 64}, {1440, 1920, 65}},
       {{Kind::kSung, 0, 480, 60, "Ah"},
        {Kind::kSung, 480, 960, 62, "~"},
        {Kind::kSung, 960, 1440, 64, "~"},
        {Kind::kSung, 1440, 1920, 65, "men"}}},
      // After a rest the tune is no longer the syllable's.
      {"a rest ends a melisma",
       {{{"la", 0}, {"lu", 1920}}},
       {{0, 480, 60}, {960, 1440, 62}, {1920, 2400, 64}},
       {{Kind::kSung, 0, 480, 60, "la"}, {Kind::kSung, 1920, 2400, 64, "lu"}}},
      // A rest under a syllable: free, in the key sung before, a quarter at most.
      {"a rest under a syllable",
       {{{"la", 0}, {"hey", 960}, {"lu", 1920}}},
       {{0, 480, 60}, {1920, 2400, 64}},
       {{Kind::kSung, 0, 480, 60, "la"},
        {Kind::kFreestyle, 960, 1440, 60, "hey"},
        {Kind::kSung, 1920, 2400, 64, "lu"}}},
      {"a syllable a little before its note",
       {{{"la", 950}}},
       {{0, 480, 60}, {1000, 1440, 67}},
       {{Kind::kSung, 950, 1440, 67, "la"}}},
      // A grace note over before the syllable starts is not its note.
      {"grace notes before the syllable",
       {{{"la", 1000}}},
       {{960, 975, 71}, {976, 990, 69}, {1000, 1440, 67}},
       {{Kind::kSung, 1000, 1440, 67, "la"}}},
      {"blanks alone and a syllable on the same tick join the one before",
       {{{"la", 0}, {" ", 240}, {"ti", 480}, {"do", 480}}},
       {{0, 480, 60}, {480, 960, 62}},
       {{Kind::kSung, 0, 480, 60, "la "}, {Kind::kSung, 480, 960, 62, "tido"}}},
      {"a hyphen where the line breaks a word",
       {{{"twin", 0, true}}},
       {{0, 480, 60}},
       {{Kind::kSung, 0, 480, 60, "twin-"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Placement placement = PlaceSyllables(c.phrases, c.melody, kRules);
    ASSERT_EQ(placement.phrases.size(), 1u);
    EXPECT_EQ(placement.phrases[0], c.placed);
  }
}

TEST(PlaceSyllables, CountsTheSyllablesAndTheFreeOnesPhraseByPhrase) {
  const Placement placement = PlaceSyllables(
      {{{"la", 0}, {"lu", 480}}, {{" ", 960}}, {{"li", 1440}}}, {{0, 480, 60}}, kRules);
  // The phrase of a blank alone is no phrase.
  ASSERT_EQ(placement.phrases.size(), 2u);
  EXPECT_EQ(placement.syllables, 3u);
  EXPECT_EQ(placement.freestyle, 2u);
  // A free syllable with no note after it lasts a quarter note.
  EXPECT_EQ(placement.phrases[1][0], (PlacedNote{Kind::kFreestyle, 1440, 1920, 60, "li"}));
}

TEST(PlaceSyllables, ALineStartingOnTheTickTheLineBeforeEndsOnJoinsIt) {
  const Placement placement =
      PlaceSyllables({{{"Bar ", 0}, {"moves", 480}}, {{"along", 480}, {"then", 960}}},
                     {{0, 480, 60}, {480, 960, 62}, {960, 1440, 64}}, kRules);
  ASSERT_EQ(placement.phrases.size(), 2u);
  EXPECT_EQ(placement.phrases[0][1], (PlacedNote{Kind::kSung, 480, 960, 62, "moves along"}));
  EXPECT_EQ(placement.phrases[1], (std::vector<PlacedNote>{{Kind::kSung, 960, 1440, 64, "then"}}));
}

TEST(PlaceSyllables, WithoutAMelodyEverySyllableIsFree) {
  const Placement placement = PlaceSyllables({{{"la", 0}, {"lu", 100}}}, {}, kRules);
  EXPECT_EQ(placement.freestyle, 2u);
  EXPECT_EQ(placement.phrases[0][0], (PlacedNote{Kind::kFreestyle, 0, 100, kMiddleC, "la"}));
}

}  // namespace
}  // namespace lyraskein
