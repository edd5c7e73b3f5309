#include "midi/tempo_map.h"

#include <algorithm>

namespace lyraskein {

TempoMap::TempoMap(std::uint16_t ticksPerQuarter, std::vector<TempoChange> changes)
    : ticksPerQuarter_(ticksPerQuarter) {
  std::stable_sort(changes.begin(), changes.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  stretches_.push_back(Stretch{0, 0, kDefaultMicrosPerQuarter});
  for (const TempoChange& change : changes) {
    Stretch& last = stretches_.back();
    if (change.tick == last.tick) {
      last.microsPerQuarter = change.microsPerQuarter;
      continue;
    }
    // Unsigned: a hostile file's sum wraps instead of overflowing; a real
    // song's (10^9 ticks at the slowest tempo) stays far below 2^64.
    const std::uint64_t start =
        last.startScaled + (change.tick - last.tick) * last.microsPerQuarter;
    stretches_.push_back(Stretch{change.tick, start, change.microsPerQuarter});
  }
}

std::uint64_t TempoMap::ScaledAt(std::uint64_t tick) const {
  const auto after = std::upper_bound(stretches_.begin(), stretches_.end(), tick,
                                      [](std::uint64_t t, const Stretch& s) { return t < s.tick; });
  const Stretch& stretch = *(after - 1);
  return stretch.startScaled + (tick - stretch.tick) * stretch.microsPerQuarter;
}

std::uint64_t TempoMap::MicrosecondsAt(std::uint64_t tick) const {
  if (ticksPerQuarter_ == 0) return 0;
  return (ScaledAt(tick) + ticksPerQuarter_ / 2) / ticksPerQuarter_;
}

std::uint64_t TempoMap::CentisecondsFrom(std::uint64_t origin, std::uint64_t tick) const {
  if (ticksPerQuarter_ == 0 || tick < origin) return 0;
  const std::uint64_t scaled = ScaledAt(tick) - ScaledAt(origin);
  const std::uint64_t unit = std::uint64_t{ticksPerQuarter_} * 10'000;  // a centisecond, scaled
  return (scaled + unit / 2) / unit;
}

}  // namespace lyraskein
