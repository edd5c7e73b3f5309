#include "writer/karaoke_timing.h"

#include <algorithm>
#include <string_view>

#include "base/numbers.h"
#include "writer/script_lines.h"

namespace lyraskein {

std::optional<std::int32_t> FineStepParts(std::uint16_t ticksPerQuarter) {
  if (ticksPerQuarter == 0) return std::nullopt;
  for (const std::int32_t parts : {6, 4, 3, 2, 1}) {
    if (parts * ticksPerQuarter % 24 == 0) return parts;
  }
  return std::nullopt;
}

std::int32_t CountInMarks(std::optional<std::int64_t> previous, std::int64_t step,
                          const StepMeter& meter) {
  const std::int64_t beat = std::max<std::int64_t>(meter.beatSteps, 1);
  const std::int64_t numerator = std::max(meter.numerator, 1);
  const std::int64_t marks = std::min<std::int64_t>(4, numerator);
  if (!previous)
    return step >= 2 * beat ? static_cast<std::int32_t>(std::min(marks, step / beat)) : 0;
  return step - *previous >= 2 * numerator * beat ? static_cast<std::int32_t>(marks) : 0;
}

KaraokeClock::KaraokeClock(const MeasureTable& table, const BeatCounts& beats,
                           std::uint16_t ticksPerQuarter)
    : table_(table), beats_(beats), ticksPerQuarter_(ticksPerQuarter) {
  if (const std::optional<std::int32_t> parts = FineStepParts(ticksPerQuarter)) {
    stepTicks_ = *parts * ticksPerQuarter / 24;
    modes_.push_back(ModeChange{0, *parts - 1});
    return;
  }
  // On beats, a mode line where the denominator's text changes, as in the
  // plain script: the first measure always announces its own.
  const BlockArray<SignatureEntry>& changes = table.MeasureData.Signatures();
  std::string_view denominator = kDefaultDenominator;
  if (changes.size() != 0 && changes[0].measure == 1) denominator = changes[0].Denominator();
  modes_.push_back(ModeChange{0, ModeNumber(ParseInteger(denominator))});
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (changes[i].measure == 1 || changes[i].Denominator() == denominator) continue;
    denominator = changes[i].Denominator();
    modes_.push_back(
        ModeChange{StepsOfMeasuresUpTo(changes[i].measure), ModeNumber(ParseInteger(denominator))});
  }
  segment_ = 0;
  segmentMeasure_ = 1;
  segmentStep_ = 0;
}

// The first step of `measure`, walking on from where the last call left off.
std::int64_t KaraokeClock::StepsOfMeasuresUpTo(std::int32_t measure) {
  const BlockArray<SignatureEntry>& changes = table_.MeasureData.Signatures();
  while (segment_ < changes.size() && changes[segment_].measure <= measure) {
    const std::int64_t beats = std::max(beats_.OfChanges(segment_), 0);
    segmentStep_ += (changes[segment_].measure - segmentMeasure_) * beats;
    segmentMeasure_ = changes[segment_].measure;
    ++segment_;
  }
  return segmentStep_ + (measure - segmentMeasure_) * std::max(beats_.OfChanges(segment_), 0);
}

std::optional<std::int64_t> KaraokeClock::BeatStepOf(std::int32_t measure, std::int32_t beat) {
  if (measure < 1) return std::nullopt;
  const std::int64_t first = StepsOfMeasuresUpTo(measure);
  if (beat > beats_.OfChanges(segment_)) return std::nullopt;
  return first + beat - 1;
}

std::optional<std::int64_t> KaraokeClock::StepOf(const TimedSyllable& syllable) {
  if (stepTicks_ != 0 && syllable.tick >= 0) return syllable.tick / stepTicks_;
  return BeatStepOf(syllable.Measure(), syllable.Beat());
}

StepMeter KaraokeClock::MeterAt(std::int32_t measure) const {
  const std::size_t changes = table_.MeasureData.SignaturesUpTo(measure);
  const SignatureEntry* change =
      changes == 0 ? nullptr : &table_.MeasureData.Signatures()[changes - 1];
  StepMeter meter;
  meter.numerator = beats_.OfChanges(changes);
  if (stepTicks_ == 0) return meter;
  const std::int32_t denominator =
      ParseInteger(change ? change->Denominator() : kDefaultDenominator);
  const std::int64_t beatTicks = std::int64_t{4} * ticksPerQuarter_ / std::max(denominator, 1);
  meter.beatSteps = std::max<std::int64_t>(1, beatTicks / stepTicks_);
  return meter;
}

std::int64_t KaraokeClock::TwoBeatsAt(std::int32_t measure) {
  if (stepTicks_ == 0) return 2;
  // Asked of every syllable, in song order: mostly of the measure before.
  if (measure == lastMeasure_) return lastTwoBeats_;
  lastMeasure_ = measure;
  const std::size_t changes = table_.MeasureData.SignaturesUpTo(measure);
  const std::int32_t denominator =
      changes == 0 ? ParseInteger(kDefaultDenominator)
                   : ParseInteger(table_.MeasureData.Signatures()[changes - 1].Denominator());
  const std::int64_t beatTicks = std::int64_t{4} * ticksPerQuarter_ / std::max(denominator, 1);
  lastTwoBeats_ = std::max<std::int64_t>(1, (2 * beatTicks + stepTicks_ - 1) / stepTicks_);
  return lastTwoBeats_;
}

}  // namespace lyraskein
