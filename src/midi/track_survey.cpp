/*
 * Maps how a decoder stopped to at most one damage report; the decoder must have run to its end
 * first, or nothing is told.
 */
#include "midi/track_survey.h"

namespace lyraskein {

void TellEnd(const TrackDecoder& decoder, std::size_t number, MidiDamageReporter* damage) {
  if (damage == nullptr) return;
  using Kind = MidiDamage::Kind;
  MidiDamage found{.offset = decoder.EndedAt(), .track = number};
  switch (decoder.HowItEnded()) {
    case TrackDecoder::Ending::kEndOfTrack:
      // An end-of-track event that uses up the track's bytes is the proper ending.
      if (decoder.EndedAt() >= decoder.End()) return;
      found.kind = Kind::kBytesAfterEnd;
      found.bytes = decoder.End() - decoder.EndedAt();
      break;
    case TrackDecoder::Ending::kEndOfBytes:
      found.kind = Kind::kNoEndOfTrack;
      break;
    case TrackDecoder::Ending::kInsideEvent:
      found.kind = Kind::kEndInsideEvent;
      break;
    case TrackDecoder::Ending::kNotYet:
      return;
  }
  damage->PassedOver(found);
}

}  // namespace lyraskein
