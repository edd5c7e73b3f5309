// Decoding the events of one track chunk: a fast path for the usual event
// and a careful one for the rest and every fault. Seen only by the MIDI
// reader's files and their tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "midi/chunks.h"
#include "midi/source.h"

namespace lyraskein {

struct MidiEvent {
  std::uint32_t delta = 0;
  std::uint8_t status = 0;    // 80-EF a channel message, F0/F7 SysEx, FF meta
  std::uint8_t metaType = 0;  // FF events only
  std::string_view data;      // meta and SysEx payload; empty for channel messages
  std::size_t offset = 0;     // of the event's delta time, in the input
  // A channel message's data bytes (the key and velocity of a note); the
  // second is 0 for a message of one.
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
};

inline constexpr std::uint8_t kMetaText = 0x01;
inline constexpr std::uint8_t kMetaTrackName = 0x03;
inline constexpr std::uint8_t kMetaLyric = 0x05;
inline constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
inline constexpr std::uint8_t kMetaSetTempo = 0x51;
inline constexpr std::uint8_t kMetaTimeSignature = 0x58;

// Decodes the events of one track in order. `input` must outlive it.
class TrackDecoder {
 public:
  TrackDecoder(const MidiSource& input, TrackSpan span);
  TrackDecoder(MidiSource&&, TrackSpan) = delete;  // would outlive the bytes

  // The next event; false at the end of the track: after its end-of-track
  // event (which is not handed out), at the end of its bytes, or where they
  // end inside an event (that event is dropped). Stops the run for a status
  // byte where none can be (F1-F6, F8-FE), running status with no status
  // before it, a variable-length number over four bytes, and a following
  // "MTrk" chunk inside this one's bytes (its length overruns it). The
  // event's data lasts until the next call.
  bool Next(MidiEvent& event);

  // Next's slow path: every event the careful way, each byte checked
  // against the window, which it refills. Next falls back to it for all but
  // the usual event well inside the window, and for every fault; the tests
  // hold the fast path to it.
  bool NextCarefully(MidiEvent& event);

  // How the track ended, once Next has returned false: at its end-of-track
  // event, with its bytes (no such event), or inside an event; and where:
  // after the end-of-track event, at the end of the bytes, or where the
  // event cut off starts.
  enum class Ending { kNotYet, kEndOfTrack, kEndOfBytes, kInsideEvent };
  Ending HowItEnded() const { return ending_; }
  std::size_t EndedAt() const { return endedAt_; }
  std::size_t End() const { return end_; }

  // The next meta or SysEx event, as Next gives it, where the readers need
  // nothing of channel messages but their times: every event up to it,
  // itself too, adds its delta to `tick` and one to `order`.
  bool NextMeta(MidiEvent& event, std::uint64_t& tick, std::uint64_t& order);

 private:
  // Data bytes after a status byte, by its high nibble (80 to E0).
  static constexpr std::uint8_t kDataBytes[8] = {2, 2, 2, 2, 1, 1, 2, 0};
  // Room for the usual event: a 2-byte delta, FF, type, 1-byte length: 5;
  // and for the "MTrk" of an overrun to be seen where an event should start.
  static constexpr std::size_t kRoom = 8;

  // The steps of the fast paths, on bytes known to be inside the window.
  // The delta time at `p` where it takes one or two bytes: its value, and
  // in `size` its length; false for a longer one.
  static bool ShortDelta(const unsigned char* p, std::uint32_t& delta, std::size_t& size);
  // The channel message whose first byte after the delta is `first` (below
  // F0): its status, and in `size` its length from that byte on; false for
  // running status with no status before it.
  bool ChannelMessage(unsigned char first, std::uint8_t& status, std::size_t& size) const;

  // Makes the window start at `offset`, holding at least `least` bytes
  // where the track has them.
  void Fill(std::size_t offset, std::size_t least);
  // True when the track has bytes past the window.
  bool MoreAfterWindow() const { return reader_.End() < end_; }
  // One event from the window: false where the window ends before it
  // does, or, with `ended` set, at the end-of-track event.
  bool Decode(MidiEvent& event, bool& ended);
  [[noreturn]] void FailOverrun(std::size_t at) const;
  void CheckNoChunkAfterEnd() const;

  const MidiSource& input_;
  std::string buffer_;       // a streamed file's window
  std::string_view window_;  // the track's bytes from base_ on
  std::size_t base_ = 0;
  std::size_t end_ = 0;  // of the track
  MidiFileReader reader_;
  std::uint8_t runningStatus_ = 0;  // 0: none yet
  bool ended_ = false;
  Ending ending_ = Ending::kNotYet;
  std::size_t endedAt_ = 0;
};

inline bool TrackDecoder::ShortDelta(const unsigned char* p, std::uint32_t& delta,
                                     std::size_t& size) {
  delta = p[0];
  size = 1;
  if (delta & 0x80) {
    if (p[1] & 0x80) return false;
    delta = ((delta & 0x7F) << 7) | p[1];
    size = 2;
  }
  return true;
}

inline bool TrackDecoder::ChannelMessage(unsigned char first, std::uint8_t& status,
                                         std::size_t& size) const {
  if (first & 0x80) {
    status = first;
    size = 1 + kDataBytes[(first >> 4) & 7];
    return true;
  }
  if (runningStatus_ == 0) return false;
  status = runningStatus_;
  size = kDataBytes[(status >> 4) & 7];
  return true;
}

// hot: once per meta or SysEx event, and per channel message that NextMeta
// leaves to it, some 400,000 calls for a song of 99,999 measures (the
// benchmark's, as an 8 MB file of 1.6 million events). The usual event, a
// channel message or a short meta event well inside the window, is read
// here without a bounds check per byte; the rest, and every fault, goes the
// careful way.
inline bool TrackDecoder::Next(MidiEvent& event) {
  const std::size_t at = reader_.Offset();
  if (ended_ || reader_.Remaining() < kRoom) return NextCarefully(event);
  const auto* p = reinterpret_cast<const unsigned char*>(window_.data()) + (at - base_);
  if (p[0] == 'M') return NextCarefully(event);  // perhaps an "MTrk": a fault
  std::uint32_t delta = 0;
  std::size_t i = 0;
  if (!ShortDelta(p, delta, i)) return NextCarefully(event);
  const unsigned char first = p[i];
  if (first < 0xF0) {
    std::uint8_t status = 0;
    std::size_t size = 0;
    if (!ChannelMessage(first, status, size)) return NextCarefully(event);
    runningStatus_ = status;
    // The data bytes follow the status byte, or stand first (running status).
    const unsigned char* data = first & 0x80 ? p + i + 1 : p + i;
    const std::size_t dataSize = kDataBytes[(status >> 4) & 7];
    event = MidiEvent{delta, status, 0, {}, at, data[0], dataSize > 1 ? data[1] : std::uint8_t{0}};
    reader_.Skip(i + size);  // at most 5 bytes: within kRoom
    return true;
  }
  if (first != 0xFF || p[i + 1] == kMetaEndOfTrack || (p[i + 2] & 0x80))
    return NextCarefully(event);
  const std::size_t length = p[i + 2];
  if (i + 3 + length > reader_.Remaining()) return NextCarefully(event);
  event = MidiEvent{delta, first, p[i + 1], window_.substr(at - base_ + i + 3, length), at};
  reader_.Skip(i + 3 + length);
  return true;
}

// hot: the events of a song are mostly channel messages, skipped here
// without being handed out: the reader alone took 30 ms on the benchmark's
// song instead of 38, when it still read the song twice.
inline bool TrackDecoder::NextMeta(MidiEvent& event, std::uint64_t& tick, std::uint64_t& order) {
  for (;;) {
    const std::size_t at = reader_.Offset();
    const auto* const start = reinterpret_cast<const unsigned char*>(window_.data()) + (at - base_);
    const unsigned char* p = start;
    const unsigned char* const last =
        start + (reader_.Remaining() < kRoom ? 0 : reader_.Remaining() - kRoom);
    // Next's fast path, for channel messages only.
    while (p < last && p[0] != 'M') {
      std::uint32_t delta = 0;
      std::size_t i = 0;
      std::uint8_t status = 0;
      std::size_t size = 0;
      if (!ShortDelta(p, delta, i) || p[i] >= 0xF0 || !ChannelMessage(p[i], status, size)) break;
      runningStatus_ = status;
      tick += delta;
      ++order;
      p += i + size;
    }
    reader_.Skip(static_cast<std::size_t>(p - start));
    if (ended_ || !Next(event)) return false;
    tick += event.delta;
    ++order;
    if (event.status >= 0xF0) return true;
  }
}

}  // namespace lyraskein
