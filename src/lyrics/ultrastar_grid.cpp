#include "lyrics/ultrastar_grid.h"

#include <algorithm>
#include <cmath>

namespace lyraskein {

namespace {

// A beat of #BPM 1 lasts 15 s: a beat of B lasts this many microseconds
// divided by B's hundredths.
constexpr long double kBeatScale = 1'500'000'000;
// Beats and times beyond this are clamped to it.
constexpr long double kFarthestBeat = 4e18L;

// A sixteenth note of a quarter of `quarterMicros` as #BPM hundredths:
// 60 s / quarter, in hundredths.
std::uint64_t SixteenthsBpm(std::uint64_t quarterMicros, int halvings) {
  const std::uint64_t scaled = std::uint64_t{6'000'000'000} << halvings;
  return std::max<std::uint64_t>(1, (scaled + quarterMicros / 2) / quarterMicros);
}

bool Fits(const UltraStarGrid& grid, const std::vector<std::uint64_t>& starts) {
  std::int64_t last = -1;
  for (const std::uint64_t start : starts) {
    const std::int64_t beat = grid.BeatAt(start);
    if (beat <= last) return false;
    const std::int64_t error = grid.MicrosAt(beat) - static_cast<std::int64_t>(start);
    if (static_cast<std::uint64_t>(error < 0 ? -error : error) > kLargestGridError) return false;
    last = beat;
  }
  return true;
}

// Halvings tried, at most: a 1/16 note of 120 a minute (125 ms) halved 12
// times is some 30 µs.
constexpr int kMostHalvings = 12;

}  // namespace

// In long double: a hostile file's times and tempos would overflow 64 bits
// (a real song's stay far below), and a beat out of range is clamped.
std::int64_t UltraStarGrid::BeatAt(std::uint64_t micros) const {
  const long double from =
      static_cast<long double>(micros) - static_cast<long double>(gapMillis) * 1000;
  const long double beat =
      std::floor(from * static_cast<long double>(bpmHundredths) / kBeatScale + 0.5L);
  return static_cast<std::int64_t>(std::clamp(beat, -kFarthestBeat, kFarthestBeat));
}

std::int64_t UltraStarGrid::MicrosAt(std::int64_t beat) const {
  const long double micros =
      static_cast<long double>(gapMillis) * 1000 +
      static_cast<long double>(beat) * kBeatScale / static_cast<long double>(bpmHundredths);
  return static_cast<std::int64_t>(std::clamp(std::floor(micros), -kFarthestBeat, kFarthestBeat));
}

std::string UltraStarGrid::BpmText() const {
  std::string text = std::to_string(bpmHundredths / 100);
  const std::uint64_t cents = bpmHundredths % 100;
  if (cents != 0) {
    text += '.';
    text += static_cast<char>('0' + cents / 10);
    if (cents % 10 != 0) text += static_cast<char>('0' + cents % 10);
  }
  return text;
}

UltraStarGrid ChooseGrid(const std::vector<std::uint64_t>& starts,
                         const std::vector<std::uint64_t>& quarters) {
  // Rounded down: a first note rounded up to the next millisecond would fall
  // before beat 0 on a grid finer than a millisecond.
  const std::uint64_t gap = starts.front() / 1000;
  std::vector<std::uint64_t> tried;
  for (int halvings = 0; halvings <= kMostHalvings; ++halvings) {
    for (const std::uint64_t quarter : quarters) tried.push_back(SixteenthsBpm(quarter, halvings));
  }
  // Coarsest first; of two alike, the likelier quarter's, which came first.
  std::stable_sort(tried.begin(), tried.end());
  for (const std::uint64_t bpm : tried) {
    const UltraStarGrid grid{bpm, gap};
    if (Fits(grid, starts)) return grid;
  }
  return UltraStarGrid{tried.back(), gap};
}

}  // namespace lyraskein
