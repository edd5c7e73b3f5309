/*
 * Checks the UltraStar text written from syllables already placed on notes, with the tempo
 * supplied as a function from ticks to microseconds. Under kTiming the writer settles on 120 BPM,
 * where a beat is 125 ms or 120 ticks, so expected beats are ticks divided by 120. The first test
 * pins the entire file; the others look only at note lengths and header values.
 */
#include "lyrics/ultrastar_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "string_sink.h"

namespace lyraskein {
namespace {

using Kind = PlacedNote::Kind;

// 480 ticks a quarter note of 500 ms, the song starting 1 s before tick 0.
const UltraStarTiming kTiming{[](std::uint64_t tick) { return 1'000'000 + tick * 500'000 / 480; },
                              480};

// Pitches count from key 60 after the octave shift: 67 one octave down gives -5, and 72 gives 0.
// The phrase end stands at beat 8, where the last note stops (tick 960), not where the next phrase
// starts at 16. The empty artist becomes Unknown.
TEST(WriteUltraStar, TheHeaderThenEachNoteOnItsBeatAndAPhraseEndBetweenPhrases) {
  const Placement placement{{{{Kind::kSung, 0, 240, 67, "Twin"},
                              {Kind::kSung, 240, 480, 69, "~"},
                              {Kind::kSung, 480, 960, 72, "kle "}},
                             {{Kind::kFreestyle, 1920, 2400, 72, "star"}}},
                            3,
                            1};
  std::string out;
  StringSink sink(out);
  const UltraStarResult result = WriteUltraStar({"Twinkle", "", "twinkle.ogg", "lyraskein 1.0.0"},
                                                placement, -1, kTiming, sink);
  EXPECT_EQ(out,
            "#VERSION:1.1.0\n"
            "#CREATOR:lyraskein 1.0.0\n"
            "#TITLE:Twinkle\n"
            "#ARTIST:Unknown\n"
            "#MP3:twinkle.ogg\n"
            "#AUDIO:twinkle.ogg\n"
            "#BPM:120\n"
            "#GAP:1000\n"
            ": 0 2 -5 Twin\n"
            ": 2 2 -3 ~\n"
            ": 4 4 0 kle \n"
            "- 8\n"
            "F 16 4 0 star\n"
            "E\n");
  EXPECT_EQ(result.largestError, 0u);
  EXPECT_TRUE(out.starts_with(kUltraStarStart));
}

// The first note's 10 ticks are far less than a beat, so its length is raised to 1. The second
// would run to tick 2000 but is cut at beat 4, where the third starts, leaving 2 beats.
TEST(WriteUltraStar, ANoteLastsABeatAtLeastAndNeverIntoTheNext) {
  const Placement placement{{{{Kind::kSung, 0, 10, 60, "a"},
                              {Kind::kSung, 240, 2000, 60, "b"},
                              {Kind::kSung, 480, 960, 60, "c"}}},
                            3,
                            0};
  std::string out;
  StringSink sink(out);
  WriteUltraStar({"T", "A", "t.ogg", "lyraskein 1.0.0"}, placement, 0, kTiming, sink);
  EXPECT_NE(out.find(": 0 1 0 a\n: 2 2 0 b\n: 4 4 0 c\nE\n"), std::string::npos) << out;
}

// The format is read line by line, so a break left inside a title would start a line of its own.
// Breaks are removed without a blank in their place, giving Twolines, and a value with nothing
// left counts as missing.
TEST(WriteUltraStar, HeaderValuesLoseLineEndsAndOuterBlanks) {
  const Placement placement{{{{Kind::kSung, 0, 480, 60, "la"}}}, 1, 0};
  std::string out;
  StringSink sink(out);
  WriteUltraStar({" Two\nlines ", "\r\n", "a.ogg", "lyraskein 1.0.0"}, placement, 0, kTiming, sink);
  EXPECT_NE(out.find("#TITLE:Twolines\n#ARTIST:Unknown\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace lyraskein
