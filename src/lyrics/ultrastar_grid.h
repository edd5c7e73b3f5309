// The beat grid of an UltraStar song: its #BPM (a beat lasts 15000 / BPM
// ms) and #GAP (beat 0, in ms from the audio's start). One #BPM follows no
// tempo change: the grid is made fine enough that every note still starts
// near its own time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lyraskein {

// The furthest a note may start from its time, in microseconds.
inline constexpr std::uint64_t kLargestGridError = 25'000;

struct UltraStarGrid {
  std::uint64_t bpmHundredths = 0;  // #BPM times 100; above 0
  std::uint64_t gapMillis = 0;

  // The nearest beat to `micros` (a half rounds up); negative before GAP.
  std::int64_t BeatAt(std::uint64_t micros) const;
  // Where `beat` stands, in microseconds (rounded down).
  std::int64_t MicrosAt(std::int64_t beat) const;
  // "120", "93.75": the #BPM value.
  std::string BpmText() const;
};

// The coarsest grid on which each of `starts` (microseconds, in order)
// falls within kLargestGridError of a beat of its own, later than the one
// before: a sixteenth note of one of `quarters` (the microseconds a quarter
// note lasts, the likeliest first) or a half, a quarter, ... of it. GAP is
// the first start, in whole milliseconds rounded down, so that no note
// starts before beat 0. Where none of these fit (notes a few ms apart), the
// finest tried.
// REQUIRES: `starts` not empty; `quarters` not empty, none 0.
UltraStarGrid ChooseGrid(const std::vector<std::uint64_t>& starts,
                         const std::vector<std::uint64_t>& quarters);

}  // namespace lyraskein
