#include "midi/word_writer.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "midi/source.h"

namespace lyraskein {

void EntryFeeder::AddSignature(const PlacedSignature& placed) {
  const TimeSignature& s = placed.signature;
  char text[40];
  char* const end = text + sizeof text;
  char* p = DigitsBefore(end, s.thirtySecondsPerQuarter);
  *--p = ' ';
  p = DigitsBefore(p, s.clocksPerClick);
  *--p = ' ';
  p = DigitsBefore(p, std::uint64_t{1} << s.denominatorPower);
  *--p = '/';
  p = DigitsBefore(p, s.numerator);
  Add(s.tick, placed.offset, EventKind::kTimeSignature,
      texts_.Copy(std::string_view(p, static_cast<std::size_t>(end - p))), LineBreak::kNone);
}

std::string_view EntryFeeder::BeatText(std::int64_t beat) {
  const auto index = static_cast<std::size_t>(beat);
  if (index >= beatTexts_.size()) beatTexts_.resize(index + 1);
  if (beatTexts_[index].empty()) {
    char digits[24];
    char* const end = digits + sizeof digits;
    const char* const begin = DigitsBefore(end, static_cast<std::uint64_t>(beat));
    beatTexts_[index] = texts_.Copy(std::string_view(begin, static_cast<std::size_t>(end - begin)));
  }
  return beatTexts_[index];
}

std::int32_t WordFeeder::Finish() {
  while (next_ < placed_.size()) entries_.AddSignature(placed_[next_++]);
  if (!entries_.Any()) StopForNoEvents();
  return entries_.LastMeasure();
}

std::vector<TimeSignature> ClockChanges(const std::vector<PlacedSignature>& placed) {
  std::vector<TimeSignature> changes;
  changes.reserve(placed.size());
  for (const PlacedSignature& p : placed) {
    if (!changes.empty() && changes.back().tick == p.signature.tick) changes.pop_back();
    changes.push_back(p.signature);
  }
  return changes;
}

}  // namespace lyraskein
