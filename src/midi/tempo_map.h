// A MIDI file's tempo map: where its set-tempo events (of every track) put
// each tick in real time. Pure: built from the changes a reading found.
#pragma once

#include <cstdint>
#include <vector>

namespace lyraskein {

// The tempo before a file's first set-tempo event: 120 quarter notes a minute.
inline constexpr std::uint32_t kDefaultMicrosPerQuarter = 500'000;

// A set-tempo event (FF 51): from `tick` on, a quarter note lasts so many
// microseconds.
struct TempoChange {
  std::uint64_t tick = 0;
  std::uint32_t microsPerQuarter = kDefaultMicrosPerQuarter;
};

class TempoMap {
 public:
  // A map of the default tempo throughout, for a file of so many ticks a
  // quarter note (0 for none: every tick then stands at time 0).
  explicit TempoMap(std::uint16_t ticksPerQuarter = 0) : TempoMap(ticksPerQuarter, {}) {}
  // `changes` in any order; of two on one tick the later in the vector wins
  // (tracks read in file order: the later track's).
  TempoMap(std::uint16_t ticksPerQuarter, std::vector<TempoChange> changes);

  // The time of `tick` from the song's start, to the nearest centisecond
  // (a half rounds up), worked out from the exact time: no rounding of one
  // tempo's stretch carries into the next.
  std::uint64_t CentisecondsAt(std::uint64_t tick) const { return CentisecondsFrom(0, tick); }
  // The same from the time of `origin` (a recording that starts there),
  // 0 for a tick before it.
  std::uint64_t CentisecondsFrom(std::uint64_t origin, std::uint64_t tick) const;
  // The time of `tick` to the nearest microsecond.
  std::uint64_t MicrosecondsAt(std::uint64_t tick) const;

 private:
  // A stretch of one tempo, and where it starts: `startScaled` is the time
  // of `tick` in microseconds times ticksPerQuarter, exact.
  struct Stretch {
    std::uint64_t tick;
    std::uint64_t startScaled;
    std::uint32_t microsPerQuarter;
  };

  // The time of `tick` in microseconds times ticksPerQuarter, exact.
  std::uint64_t ScaledAt(std::uint64_t tick) const;

  std::uint16_t ticksPerQuarter_;
  std::vector<Stretch> stretches_;  // by tick, the first at tick 0
};

}  // namespace lyraskein
