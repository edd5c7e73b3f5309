// What a lenient reading of a damaged MIDI file passes over, and the
// reporter it is told to: the reader goes on, the caller decides what the
// user reads of it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lyraskein {

// One stretch of a damaged file that the reading passed over or read
// otherwise than its chunks say. Which numbers are set depends on the kind.
struct MidiDamage {
  enum class Kind {
    kTracksMissing,    // the file ends after `track`, though the header counts `counted`
    kTrackCut,         // the file ends inside `track`; the words before are read
    kJunkAfterTracks,  // `bytes` after `track` are no chunk
    kJunkBeforeTrack,  // `bytes` before `track` are no chunk
    kTrackRunsOn,      // `track` runs on past its length, up to the next track at `next`
    kBytesAfterEnd,    // `bytes` after the end-of-track event of `track`
    kNoEndOfTrack,     // `track` ends without its end-of-track event; read to its last byte
    kEndInsideEvent,   // `track` ends inside an event; the words before are read
  };
  Kind kind = Kind::kTrackCut;
  std::uint64_t offset = 0;  // where, in bytes from the file's start
  std::size_t track = 0;     // from 1 (0: none found yet)
  std::uint64_t bytes = 0;   // how many were passed over
  std::size_t counted = 0;   // kTracksMissing: the tracks the header counts
  std::uint64_t next = 0;    // kTrackRunsOn: where the next track starts
};

// Told of each stretch passed over, in file order, as the reading finds it.
// A reading that stops later may already have told some.
class MidiDamageReporter {
 public:
  virtual ~MidiDamageReporter() = default;
  virtual void PassedOver(const MidiDamage& damage) = 0;
};

}  // namespace lyraskein
