// The table built as the reader streams its events in: out-of-order input,
// joins that come late, and faults reported in the order the reader meets them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/stop.h"
#include "conversion.h"
#include "event_entries.h"
#include "event_line.h"
#include "event_list/event_list.h"
#include "midi_bytes.h"
#include "reading_helpers.h"
#include "run_stop.h"
#include "system/large_pages.h"
#include "table/measure_table.h"

namespace lyraskein {
namespace {

using event_entries::Lyric;

std::vector<std::string> Beats(const MeasureTable& table, std::size_t measure) {
  const LyricArrayType lyrics = table.MeasureData[measure].Lyrics;
  std::vector<std::string> beats;
  for (std::size_t b = 1; b <= lyrics.size(); ++b)
    beats.emplace_back(lyrics[static_cast<std::int64_t>(b)]);
  return beats;
}

using event_lines::EventLine;

TEST(MeasureTableBuilder, AMeasureComingBackAfterAnotherStillGrowsAndJoinsInListOrder) {
  // Measure 1's beats are no longer the last ones stored when it comes back
  // for beat 3 and for a second text on beat 1.
  EventList events = {Lyric("00001", "01", "a"), Lyric("00002", "02", "b"),
                      Lyric("00001", "03", "c"), Lyric("00002", "02", "e"),
                      Lyric("00001", "01", "d"), Lyric("00003", "01", "f"),
                      Lyric("00002", "01", "g"), Lyric("00001", "01", "h")};
  MeasureTable table = BuildMeasureData(events, 3);
  EXPECT_EQ(Beats(table, 1), (std::vector<std::string>{"adh", "", "c"}));
  EXPECT_EQ(Beats(table, 2), (std::vector<std::string>{"g", "be"}));
  EXPECT_EQ(Beats(table, 3), (std::vector<std::string>{"f"}));
}

TEST(MeasureTableBuilder, TextsOfABeatInListOrderAreJoinedWhetherTheirCopiesTouchOrNot) {
  // In order, a beat's texts are mostly copied one after the other; a time
  // signature copied between them (a streamed list) keeps them apart.
  const EventEntry signature{"00001", "01", EventKind::kTimeSignature, "3/4 24 8"};
  EventEntry marked = Lyric("00001", "01", "c");
  marked.breakBefore = LineBreak::kLine;
  for (const bool inputKept : {true, false}) {
    SCOPED_TRACE(inputKept ? "input kept" : "streamed");
    MeasureTableBuilder builder(inputKept);
    for (const EventEntry& entry : {Lyric("00001", "01", "a"), signature, Lyric("00001", "01", "b"),
                                    marked, Lyric("00001", "02", "d"), Lyric("00001", "02", "e")}) {
      builder.Add(entry);
    }
    const MeasureTable table = builder.Finish(1);
    EXPECT_EQ(Beats(table, 1), (std::vector<std::string>{"ab\nc", "de"}));
  }
}

TEST(MeasureTableBuilder, EmptiedValuesNeitherFillNorJoinABeat) {
  EventList events = {Lyric("00001", "02", ""), Lyric("00001", "01", ""), Lyric("00001", "01", "x"),
                      Lyric("00001", "01", "")};
  MeasureTable table = BuildMeasureData(events, 1);
  EXPECT_EQ(Beats(table, 1), (std::vector<std::string>{"x"}));
}

TEST(MeasureTableBuilder, KeepsItsOwnCopyOfEveryText) {
  // The writer reads the texts one after the other from the table, not
  // scattered over the input: bytes changed after the reading don't show.
  std::string value = "ka";
  EventList events = {Lyric("00001", "01", value), Lyric("00001", "02", value)};
  MeasureTable table = BuildMeasureData(events, 1);
  value.assign("zz");
  EXPECT_EQ(Beats(table, 1), (std::vector<std::string>{"ka", "ka"}));
}

TEST(MeasureTableBuilder, ALargeInputsTableInLargeBlocksHoldsTheSameTexts) {
  // 2 MiB blocks hold 131,072 texts each: 300,000 fill two and start a
  // third, and several texts on one beat are joined across a block's end.
  std::vector<std::string> measures, values;
  for (int m = 1; m <= 60000; ++m) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05d", m);
    measures.emplace_back(digits);
    values.push_back("s" + std::to_string(m));
  }
  const std::string_view beats[] = {"01", "02", "02", "03", "04"};
  MeasureTableBuilder small;
  MeasureTableBuilder large(true, LargePageBlocks());
  for (std::size_t m = 0; m < measures.size(); ++m) {
    for (std::string_view beat : beats) {
      small.Add(Lyric(measures[m], beat, values[m]));
      large.Add(Lyric(measures[m], beat, values[m]));
    }
  }
  const MeasureTable fromSmall = small.Finish(60000);
  const MeasureTable fromLarge = large.Finish(60000);
  for (std::size_t m : {1, 26214, 26215, 26216, 52429, 60000}) {
    SCOPED_TRACE("measure " + std::to_string(m));
    const std::string value = "s" + std::to_string(m);
    EXPECT_EQ(Beats(fromLarge, m), (std::vector<std::string>{value, value + value, value, value}));
    EXPECT_EQ(Beats(fromLarge, m), Beats(fromSmall, m));
  }
}

TEST(MeasureTableBuilder, TheTableOutlivesTheBuilderAndSurvivesAMove) {
  MeasureTable moved;
  {
    MeasureTableBuilder builder;
    builder.Add(Lyric("00001", "01", "la"));
    builder.Add(Lyric("00001", "01", "li"));
    MeasureTable table = builder.Finish(1);
    moved = std::move(table);
  }
  EXPECT_EQ(moved.MeasureData[1].Lyrics[1], "lali");
}

TEST(MeasureTableBuilder, AFaultTheReaderFindsLaterStillComesFirst) {
  // Line 1's beat has no place in the table, line 2's measure is not a
  // number: the whole list is read before the table is built, so the
  // measure is the fault reported.
  const std::string input =
      EventLine("00001:00:000", kKindLyric, "a") + EventLine("0000x:01:000", kKindLyric, "b");
  RunStop stop = StopOf([&] { ConvertEventList(input, false); }, "converted");
  EXPECT_EQ(stop.kind, RunStop::Kind::kUnexpected);
  EXPECT_EQ(stop.message, "\"0000x\" is an invalid integer");
  // Without the later fault, the beat is reported.
  stop = StopOf([] { ConvertEventList(EventLine("00001:00:000", kKindLyric, "a"), false); },
                "converted");
  EXPECT_EQ(stop.failure, Failure::kBeatOutOfRange);
}

TEST(MeasureTableBuilder, OnlyTheFirstFaultOfTheTableIsReported) {
  const std::string input =
      EventLine("00001:00:000", kKindLyric, "a") + EventLine("-0001:01:000", kKindLyric, "b");
  RunStop stop = StopOf([&] { ConvertEventList(input, false); }, "converted");
  EXPECT_EQ(stop.failure, Failure::kBeatOutOfRange);
}

TEST(MeasureTableBuilder, AWordPastTheLastBeatAMeasureCanHaveIsNeverShown) {
  // A beat number takes 8 bits of a text's key: beat 257 of measure 1 would
  // read as beat 1 of measure 2.
  MeasureTable table =
      BuildMeasureData({Lyric("00001", "257", "late"), Lyric("00002", "01", "b")}, 2);
  EXPECT_EQ(Beats(table, 1), std::vector<std::string>{});
  EXPECT_EQ(Beats(table, 2), std::vector<std::string>{"b"});
}

TEST(MeasureTableBuilder, AMidiWordPastBeat255IsNeverShown) {
  // At 3 ticks a quarter note an eighth is one tick and a bar of 255/8 is
  // 382 ticks (rounded down): tick 300 is beat 301 of measure 1.
  const std::string song =
      midi_bytes::Song({midi_bytes::TimeSig(0, 255, 3) + midi_bytes::Lyric(0, "a") +
                        midi_bytes::Lyric(300, "late") + midi_bytes::Lyric(82, "b")},
                       0, 3);
  const std::string script = ConvertEventList(song, false);
  EXPECT_EQ(script.find("late"), std::string::npos);
  EXPECT_NE(script.find("\r\nb\r\n"), std::string::npos);
}

}  // namespace
}  // namespace lyraskein
