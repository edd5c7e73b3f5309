// Time signatures and the tick-to-measure:beat step of a MIDI file. Seen
// only by the MIDI reader's files and their tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/track_decoder.h"

namespace lyraskein {

struct TimeSignature {
  std::uint64_t tick = 0;
  std::uint8_t numerator = 0;
  std::uint8_t denominatorPower = 0;  // the denominator is 2 to this power
  std::uint8_t clocksPerClick = 0;
  std::uint8_t thirtySecondsPerQuarter = 0;
};

// The time signature a FF 58 event at `event.offset` states; stops the run
// when it has fewer than four bytes, or leaves no beat: numerator 0, a
// denominator power above 30, or a beat shorter than one tick.
TimeSignature DecodeTimeSignature(const MidiEvent& event, std::uint64_t tick,
                                  std::uint16_t ticksPerQuarter);

struct BeatPosition {
  std::int64_t measure = 1;
  std::int64_t beat = 1;
};

// Places ticks on measures and beats. Measure 1 starts at tick 0 in 4/4 until
// the first time signature; each time signature starts a new measure at its
// tick (a bar it cuts short still counts); a beat is 4 * ticksPerQuarter /
// denominator ticks and a bar numerator times that before the division.
// Keeps a reference to `changes`: sorted by tick, one per tick, each one
// leaving a beat (as DecodeTimeSignature checks); it must outlive the clock.
class MeasureClock {
 public:
  MeasureClock(std::uint16_t ticksPerQuarter, const std::vector<TimeSignature>& changes);
  MeasureClock(std::uint16_t, std::vector<TimeSignature>&&) = delete;

  // REQUIRES: `tick` no smaller than at the call before.
  BeatPosition At(std::uint64_t tick);

 private:
  void Enter(std::int64_t numerator, std::int64_t denominatorPower);

  const std::vector<TimeSignature>& changes_;
  std::int64_t ticksPerQuarter_;
  std::size_t next_ = 0;  // the first change not yet entered
  std::uint64_t segmentStart_ = 0;
  std::int64_t segmentMeasure_ = 1;
  std::int64_t barTicks_ = 0;
  std::int64_t beatTicks_ = 0;
};

}  // namespace lyraskein
