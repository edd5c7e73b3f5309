#include "table/measure_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/stop.h"
#include "event_entries.h"
#include "reading_helpers.h"
#include "run_stop.h"

namespace lyraskein {
namespace {

using event_entries::Lyric;
using event_entries::Signature;

// "numerator/denominator" of every measure from 1 on.
std::vector<std::string> Meters(const MeasureTable& table) {
  std::vector<std::string> meters;
  for (std::int32_t m = 1; m <= table.measureCount; ++m) {
    const MeasureDataType& measure = table.MeasureData[static_cast<std::size_t>(m)];
    meters.push_back(std::string(measure.Numerator) + "/" + std::string(measure.Denominator));
  }
  return meters;
}

TEST(SplitTimeSignature, ReadsNumeratorAndDenominator) {
  struct Case {
    std::string_view value, numerator, denominator;
  } cases[] = {{"6/8 24 8", "6", "8"}, {"3/4", "3", "4"}, {"12/16 6 8", "12", "16"},
               {"4", "", "4"},         {"/8 x", "", "8"}, {"3 /4 24 8", "3 ", "4"}};
  for (const Case& c : cases) {
    std::string_view numerator, denominator;
    SplitTimeSignature(c.value, numerator, denominator);
    EXPECT_EQ(numerator, c.numerator) << c.value;
    EXPECT_EQ(denominator, c.denominator) << c.value;
  }
}

TEST(BuildMeasureData, WithoutSignaturesEveryMeasureIsFourFour) {
  MeasureTable table = BuildMeasureData({Lyric("00001", "01", "a"), Lyric("00003", "01", "b")}, 3);
  EXPECT_EQ(Meters(table), (std::vector<std::string>{"4/4", "4/4", "4/4"}));
}

TEST(BuildMeasureData, EveryMeasureTakesTheSignatureInForce) {
  // A 3/4 intro without words, a change to 6/8 on a bar without words.
  EventList events = {Signature("00001", "3/4 24 8"), Signature("00003", "6/8 24 8"),
                      Lyric("00005", "01", "a")};
  EXPECT_EQ(Meters(BuildMeasureData(events, 5)),
            (std::vector<std::string>{"3/4", "3/4", "6/8", "6/8", "6/8"}));
}

TEST(BuildMeasureData, TheLastSignatureOfAMeasureDecides) {
  EventList events = {Signature("00002", "2/4 24 8"), Lyric("00002", "01", "a"),
                      Signature("00002", "5/8 24 8")};
  EXPECT_EQ(Meters(BuildMeasureData(events, 2)), (std::vector<std::string>{"4/4", "5/8"}));
}

TEST(BuildMeasureData, AnEmptyPartKeepsThePreviousMeasures) {
  EventList events = {Signature("00001", "3/8 24 8"), Signature("00002", "/2"),
                      Signature("00003", "5")};
  EXPECT_EQ(Meters(BuildMeasureData(events, 3)), (std::vector<std::string>{"3/8", "3/2", "3/5"}));
  EXPECT_EQ(Meters(BuildMeasureData({Signature("00001", "/2")}, 1)),
            (std::vector<std::string>{"4/2"}));
}

TEST(BuildMeasureData, ASignatureBeforeMeasureOneIsInForceAtIt) {
  EventList events = {Signature("00000", "3/4 24 8"), Lyric("00001", "01", "a")};
  EXPECT_EQ(Meters(BuildMeasureData(events, 1)), (std::vector<std::string>{"3/4"}));
}

TEST(BuildMeasureData, JoinsTextsOfOneBeatInListOrder) {
  EventList events = {Lyric("00002", "01", "\x82\xB3"), Lyric("00001", "03", "x"),
                      Lyric("00002", "01", "\x82\xAD"), Lyric("00002", "02", ""),
                      Lyric("00002", "01", "!")};
  MeasureTable table = BuildMeasureData(events, 2);
  EXPECT_EQ(table.MeasureData[2].Lyrics[1], "\x82\xB3\x82\xAD!");  // さく!
  EXPECT_EQ(table.MeasureData[2].Lyrics[2], "");
  EXPECT_EQ(table.MeasureData[1].Lyrics[3], "x");
  EXPECT_EQ(table.MeasureData[1].Lyrics[1], "");
}

TEST(BuildMeasureData, TextsPastTheLastMeasureGrowTheTable) {
  // Input out of order: the count came from the last line, measure 2.
  EventList events = {Lyric("00004", "02", "late"), Lyric("00002", "01", "a")};
  MeasureTable table = BuildMeasureData(events, 2);
  EXPECT_EQ(table.measureCount, 4);
  EXPECT_EQ(table.MeasureData[4].Lyrics[2], "late");
  EXPECT_EQ(Meters(table).size(), 4u);
}

TEST(BuildMeasureData, BeatsUpToTheMostAMeasureCanHaveAreKept) {
  MeasureTable table = BuildMeasureData({Lyric("00001", "16", "z")}, 1);
  EXPECT_EQ(table.MeasureData[1].Lyrics[16], "z");
  EXPECT_EQ(table.MeasureData[1].Lyrics[17], "");
}

TEST(BuildMeasureData, PositionsWithoutAPlaceEndTheRun) {
  struct Case {
    EventEntry entry;
    std::string message;
  } cases[] = {
      {Lyric("-0001", "01", "a"), "\"-0001\""},
      {Lyric("00001", "00", "a"), "\"00\""},
      {Lyric("00001", "1:", "a"), "\"1:\" is an invalid integer"},
      {Lyric("0000x", "01", "a"), "\"0000x\" is an invalid integer"},
  };
  for (const Case& c : cases) {
    RunStop stop = StopOf([&] { BuildMeasureData({c.entry}, 1); }, c.message);
    EXPECT_EQ(stop.kind, RunStop::Kind::kUnexpected);
    EXPECT_NE(stop.message.find(c.message), std::string::npos) << stop.message;
  }
}

TEST(BuildMeasureData, ANegativeCountGivesNoMeasures) {
  MeasureTable table = BuildMeasureData({Signature("-0003", "3/4 24 8")}, -3);
  EXPECT_EQ(table.measureCount, -3);
  EXPECT_TRUE(Meters(table).empty());
}

}  // namespace
}  // namespace lyraskein
