// When each syllable of a karaoke display is sung, in the player's display
// steps: a MIDI file's by its tick, finer than a beat; an event list's on its
// beat, as the plain script has it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "table/measure_table.h"
#include "writer/beats.h"

namespace lyraskein {

// The step's length from `step` on: (n + 1) / 24 of a quarter note.
struct ModeChange {
  std::int64_t step;
  std::int32_t n;
};

// For a file of `ticksPerQuarter` ticks a quarter note, the n + 1 of the
// longest step no longer than a sixteenth note that is a whole number of
// ticks, so that the player's steps never drift from the song's: 6 for
// most files. Nothing where no such step exists (and for 0: no ticks).
std::optional<std::int32_t> FineStepParts(std::uint16_t ticksPerQuarter);

// The meter where a syllable is sung, as a count-in needs it.
struct StepMeter {
  std::int32_t numerator = 4;  // beats a measure
  std::int64_t beatSteps = 1;  // steps a beat (the denominator's note) takes
};

// The marks of a count-in before a syllable sung on `step`, the syllable
// sung before it (its onset) on `previous` (nothing: the song's first):
// min(4, numerator) after a gap of at least two measures, and before a
// first syllable that comes at least 2 beats in, as many of those as the
// beats before it hold; 0 for no count-in.
std::int32_t CountInMarks(std::optional<std::int64_t> previous, std::int64_t step,
                          const StepMeter& meter);

class KaraokeClock {
 public:
  // Syllables are placed by their ticks where the song has them and a fine
  // step fits its ticks; else on their beats. Keeps references: `table` and
  // `beats` must outlive the clock.
  KaraokeClock(const MeasureTable& table, const BeatCounts& beats, std::uint16_t ticksPerQuarter);
  KaraokeClock(const MeasureTable&, BeatCounts&&, std::uint16_t) = delete;
  KaraokeClock(MeasureTable&&, const BeatCounts&, std::uint16_t) = delete;

  // The step `syllable` is sung on; nothing for one that is never shown (on a
  // beat its measure does not have, or in measure 0).
  // REQUIRES: syllables asked for in song order.
  std::optional<std::int64_t> StepOf(const TimedSyllable& syllable);
  // How many steps two beats take in `measure`; at least 1.
  std::int64_t TwoBeatsAt(std::int32_t measure);
  // The meter in force in `measure`, in steps.
  StepMeter MeterAt(std::int32_t measure) const;
  // The step's length from step 0 on, in step order.
  const std::vector<ModeChange>& Modes() const { return modes_; }

 private:
  std::optional<std::int64_t> BeatStepOf(std::int32_t measure, std::int32_t beat);
  std::int64_t StepsOfMeasuresUpTo(std::int32_t measure);

  const MeasureTable& table_;
  const BeatCounts& beats_;
  std::uint16_t ticksPerQuarter_;
  std::int64_t stepTicks_ = 0;  // 0: steps are beats
  std::vector<ModeChange> modes_;
  // Where the walk through the changes of meter stands: the first step of
  // `segmentMeasure_`, from which the changes before `segment_` are in force.
  std::size_t segment_ = 0;
  std::int32_t segmentMeasure_ = 1;
  std::int64_t segmentStep_ = 0;
  std::int32_t lastMeasure_ = -1;
  std::int64_t lastTwoBeats_ = 0;
};

}  // namespace lyraskein
