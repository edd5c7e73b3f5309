#include "writer/beats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "event_entries.h"
#include "reading_helpers.h"

namespace lyraskein {
namespace {

using event_entries::Lyric;
using event_entries::Signature;

TEST(FindNextLyric, SkipsEmptyBeatsAndBeatsPastTheNumerator) {
  EventList events = {Signature("00001", "2/4 24 8"),
                      Lyric("00001", "01", "a"),
                      Lyric("00001", "03", "hidden"),
                      Signature("00002", "0/4 24 8"),
                      Lyric("00002", "01", "beat one of an empty bar"),
                      Lyric("00002", "02", "x"),
                      Signature("00003", "3/4 24 8"),
                      Lyric("00003", "02", "b")};
  MeasureTable table = BuildMeasureData(events, 3);
  const BeatCounts beats(table);
  NextLyricFinder finder(table, beats);
  EXPECT_EQ(finder.FindNextLyric(1, 1), "beat one of an empty bar");
  EXPECT_EQ(finder.FindNextLyric(3, 1), "b");
  EXPECT_EQ(finder.FindNextLyric(3, 2), "");
}

// The finder remembers its last search to make the writer's walk linear:
// asked out of song order, it must still answer as a fresh finder does.
TEST(FindNextLyric, AnswersTheSameInAnyOrder) {
  EventList events = {Lyric("00001", "01", "a"),      Lyric("00001", "04", "b"),
                      Signature("00002", "2/4 24 8"), Lyric("00002", "03", "unread"),
                      Lyric("00004", "02", "c"),      Lyric("00006", "01", "d")};
  MeasureTable table = BuildMeasureData(events, 6);
  const BeatCounts beats(table);
  const NextLyricFinder shared(table, beats);
  for (std::int32_t m = 6; m >= 0; --m) {
    for (std::int64_t k = 4; k >= 0; --k) {
      const NextLyricFinder fresh(table, beats);
      EXPECT_EQ(shared.FindNextLyric(m, k), fresh.FindNextLyric(m, k)) << m << ":" << k;
    }
  }
  EXPECT_EQ(shared.FindNextLyric(2, 1), "c");
  EXPECT_EQ(shared.FindNextLyric(1, 1), "b");
}

TEST(BeatCounts, TheNumeratorInForceAndFourBeforeAnyChange) {
  EventList events = {Signature("00002", "3/4 24 8"), Signature("00003", "0/8 24 8"),
                      Signature("00004", "12/8 24 8"), Lyric("00004", "01", "a")};
  MeasureTable table = BuildMeasureData(events, 5);
  const BeatCounts beats(table);
  const std::int32_t expected[] = {4, 3, 0, 12, 12};
  for (std::int32_t m = 1; m <= 5; ++m) EXPECT_EQ(beats.At(m), expected[m - 1]) << m;
}

}  // namespace
}  // namespace lyraskein
