#include "lyrics/ultrastar_grid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace lyraskein {
namespace {

// The furthest any of `starts` lies from the beat the grid puts it on.
std::int64_t LargestError(const UltraStarGrid& grid, const std::vector<std::uint64_t>& starts) {
  std::int64_t largest = 0;
  for (const std::uint64_t start : starts) {
    largest = std::max(
        largest, std::abs(grid.MicrosAt(grid.BeatAt(start)) - static_cast<std::int64_t>(start)));
  }
  return largest;
}

TEST(ChooseGrid, ASixteenthNoteOfTheSongsTempoWhereEveryNoteFallsOnIt) {
  // 120 a minute: a sixteenth note of 125 ms; the first note at 1.5 s.
  const std::vector<std::uint64_t> starts = {1'500'000, 2'000'000, 2'125'000, 3'500'000};
  const UltraStarGrid grid = ChooseGrid(starts, {500'000});
  EXPECT_EQ(grid.bpmHundredths, 12'000u);
  EXPECT_EQ(grid.BpmText(), "120");
  EXPECT_EQ(grid.gapMillis, 1500u);
  EXPECT_EQ(grid.BeatAt(1'500'000), 0);
  EXPECT_EQ(grid.BeatAt(2'125'000), 5);
  EXPECT_EQ(grid.MicrosAt(16), 3'500'000);
}

TEST(ChooseGrid, FinerWhereTheTempoChangesUntilEveryNoteIsWithin25Ms) {
  // A quarter note of 500 ms, then of 700 ms from 2 s on (a ritardando):
  // notes every quarter note.
  std::vector<std::uint64_t> starts = {0, 500'000, 1'000'000, 1'500'000, 2'000'000};
  for (int i = 1; i <= 6; ++i) starts.push_back(2'000'000 + 700'000 * i);
  const UltraStarGrid grid = ChooseGrid(starts, {500'000, 700'000});
  EXPECT_LE(LargestError(grid, starts), 25'000);
  // No coarser grid of either tempo would have held them.
  for (const std::uint64_t coarser : {12'000u, 24'000u, 8'571u, 17'143u}) {
    if (coarser < grid.bpmHundredths) {
      EXPECT_GT(LargestError(UltraStarGrid{coarser, 0}, starts), 25'000) << coarser;
    }
  }
}

TEST(ChooseGrid, NotesTooCloseForABeatEachTakeAFinerGrid) {
  // Two notes 60 ms apart at 120 a minute: a sixteenth (125 ms) would put
  // both on one beat.
  const UltraStarGrid grid = ChooseGrid({0, 60'000}, {500'000});
  EXPECT_LT(grid.BeatAt(0), grid.BeatAt(60'000));
  EXPECT_EQ(grid.bpmHundredths, 24'000u);
}

TEST(ChooseGrid, NoNoteStartsBeforeBeatZeroOnAGridFinerThanAMillisecond) {
  // A first note at 53.6 ms and the rest 1 ms apart: the grid is far finer
  // than the millisecond GAP is given in (a fuzzed song found it at -16).
  std::vector<std::uint64_t> starts = {53'600};
  for (int i = 1; i <= 8; ++i) starts.push_back(53'600 + 1'000 * i);
  const UltraStarGrid grid = ChooseGrid(starts, {500'000});
  EXPECT_EQ(grid.gapMillis, 53u);
  EXPECT_GE(grid.BeatAt(starts.front()), 0);
  EXPECT_LE(LargestError(grid, starts), 25'000);
}

TEST(UltraStarGrid, BpmTextHasTheHundredthsItNeeds) {
  const struct {
    std::uint64_t hundredths;
    const char* text;
  } cases[] = {
      {12'000, "120"}, {9'375, "93.75"}, {12'050, "120.5"}, {30'545, "305.45"}, {5, "0.05"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ((UltraStarGrid{c.hundredths, 0}.BpmText()), c.text);
  }
}

TEST(UltraStarGrid, BeatsRoundToTheNearestOnEitherSideOfGap) {
  const UltraStarGrid grid{12'000, 1000};  // a beat of 125 ms from 1 s on
  EXPECT_EQ(grid.BeatAt(1'062'500), 1);    // a half rounds up
  EXPECT_EQ(grid.BeatAt(1'062'499), 0);
  EXPECT_EQ(grid.BeatAt(875'000), -1);
  EXPECT_EQ(grid.BeatAt(0), -8);
}

}  // namespace
}  // namespace lyraskein
