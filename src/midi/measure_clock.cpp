#include "midi/measure_clock.h"

#include <string>

#include "midi/source.h"

namespace lyraskein {

namespace {

constexpr int kMostDenominatorPower = 30;  // 2^31 would not fit the value text's int32

}  // namespace

TimeSignature DecodeTimeSignature(const MidiEvent& event, std::uint64_t tick,
                                  std::uint16_t ticksPerQuarter) {
  if (event.data.size() < 4) {
    MidiFileFailure(event.offset,
                    "time signature of " + std::to_string(event.data.size()) + " bytes (4 needed)");
  }
  TimeSignature signature;
  signature.tick = tick;
  signature.numerator = static_cast<std::uint8_t>(event.data[0]);
  signature.denominatorPower = static_cast<std::uint8_t>(event.data[1]);
  signature.clocksPerClick = static_cast<std::uint8_t>(event.data[2]);
  signature.thirtySecondsPerQuarter = static_cast<std::uint8_t>(event.data[3]);
  if (signature.numerator == 0) MidiFileFailure(event.offset, "time signature with numerator 0");
  if (signature.denominatorPower > kMostDenominatorPower) {
    MidiFileFailure(event.offset, "time signature with denominator 2^" +
                                      std::to_string(signature.denominatorPower));
  }
  if ((std::int64_t{4} * ticksPerQuarter >> signature.denominatorPower) == 0) {
    MidiFileFailure(event.offset, "time signature whose beat is shorter than one tick");
  }
  return signature;
}

MeasureClock::MeasureClock(std::uint16_t ticksPerQuarter, const std::vector<TimeSignature>& changes)
    : changes_(changes), ticksPerQuarter_(ticksPerQuarter) {
  Enter(4, 2);
  if (!changes_.empty() && changes_.front().tick == 0) {
    Enter(changes_.front().numerator, changes_.front().denominatorPower);
    next_ = 1;
  }
}

void MeasureClock::Enter(std::int64_t numerator, std::int64_t denominatorPower) {
  barTicks_ = (numerator * 4 * ticksPerQuarter_) >> denominatorPower;
  beatTicks_ = (4 * ticksPerQuarter_) >> denominatorPower;
}

BeatPosition MeasureClock::At(std::uint64_t tick) {
  while (next_ < changes_.size() && tick >= changes_[next_].tick) {
    const TimeSignature& change = changes_[next_++];
    // Whole bars up to the change, and the one it cuts short.
    const auto span = static_cast<std::int64_t>(change.tick - segmentStart_);
    segmentMeasure_ += (span + barTicks_ - 1) / barTicks_;
    segmentStart_ = change.tick;
    Enter(change.numerator, change.denominatorPower);
  }
  const auto offset = static_cast<std::int64_t>(tick - segmentStart_);
  const std::int64_t bars = offset / barTicks_;
  const std::int64_t rest = offset - bars * barTicks_;
  return BeatPosition{segmentMeasure_ + bars, rest / beatTicks_ + 1};
}

}  // namespace lyraskein
