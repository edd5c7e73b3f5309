// The first pass over a track, the same for a conversion and for --info:
// its meta events in order, its time signatures placed, and how it ended.
// Seen only by the MIDI reader's files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/chunks.h"
#include "midi/damage.h"
#include "midi/measure_clock.h"
#include "midi/source.h"
#include "midi/track_decoder.h"
#include "midi/word_writer.h"

namespace lyraskein {

// How track `number` ended, told to `damage` where it ended wrongly.
void TellEnd(const TrackDecoder& decoder, std::size_t number, MidiDamageReporter* damage);

// The first pass over track `track`, the same for a conversion and for
// --info: each time signature goes to `placed` and then, with every other
// meta event, to `visit(event, tick, order)`; a track that ended without its
// end-of-track event, or with bytes after it, is told to `ends` (where given).
// Returns the tick its last event ends at.
template <typename Visit>
std::uint64_t SurveyTrack(const MidiSource& input, const MidiLayout& layout, std::size_t track,
                          std::vector<PlacedSignature>& placed, MidiDamageReporter* ends,
                          Visit visit) {
  TrackDecoder decoder(input, layout.tracks[track]);
  MidiEvent event;
  std::uint64_t tick = 0;
  std::uint64_t order = 0;
  while (decoder.NextMeta(event, tick, order)) {
    if (event.status != 0xFF) continue;
    if (event.metaType == kMetaTimeSignature) {
      placed.push_back(
          PlacedSignature{DecodeTimeSignature(event, tick, layout.header.ticksPerQuarter), track,
                          order, event.offset});
    }
    visit(event, tick, order);
  }
  TellEnd(decoder, track + 1, ends);
  return tick;
}

}  // namespace lyraskein
