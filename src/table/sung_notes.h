// The notes a song's words are sung to, whatever file they came from: the
// notes of a MIDI file's (track, channel) pairs, or those a singing
// synthesizer's sequence holds. Times are the song's own ticks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lyraskein {

// The key of middle C (C4), as MIDI numbers keys.
inline constexpr std::int32_t kMiddleC = 60;

// One note: from its start up to (not including) its end, on `key`.
struct SungNote {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // after start
  std::int32_t key = kMiddleC;

  bool operator==(const SungNote&) const = default;
};

// The notes one instrument plays: a MIDI file's track (from 1) and channel
// (1 to 16), its notes by start.
struct NoteLine {
  std::size_t track = 0;
  int channel = 0;
  std::vector<SungNote> notes;
};

}  // namespace lyraskein
