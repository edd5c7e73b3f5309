#include "midi/track_decoder.h"

#include <algorithm>
#include <string>

namespace lyraskein {

TrackDecoder::TrackDecoder(const MidiSource& input, TrackSpan span)
    : input_(input),
      end_(span.end),
      reader_(std::string_view(), span.begin, span.begin, span.begin) {
  Fill(span.begin, kRoom);
}

void TrackDecoder::Fill(std::size_t offset, std::size_t least) {
  window_ = input_.Get(offset, end_, least, kStreamPiece, buffer_);
  base_ = offset;
  reader_ = MidiFileReader(window_, offset, offset + window_.size(), offset);
  // Fewer bytes than asked for: the file got shorter while it was read (the
  // run's check reports that). The track ends where the file does.
  if (window_.size() < std::min(least, end_ - offset)) end_ = reader_.End();
}

void TrackDecoder::FailOverrun(std::size_t at) const {
  MidiFileFailure(
      at, "an MTrk chunk starts inside the track before it (that track's length runs past it)");
}

void TrackDecoder::CheckNoChunkAfterEnd() const {
  const std::size_t found = input_.Find("MTrk", reader_.Offset(), end_);
  if (found != std::string_view::npos) FailOverrun(found);
}

bool TrackDecoder::NextCarefully(MidiEvent& event) {
  if (ended_) return false;
  if (reader_.Remaining() < kRoom && MoreAfterWindow()) Fill(reader_.Offset(), kRoom);
  for (;;) {
    // A track whose length runs on into the next chunk shows it here, where an
    // event should start; reading on would take the chunk header for events.
    if (reader_.StartsWith("MTrk")) FailOverrun(reader_.Offset());
    bool ended = false;
    if (Decode(event, ended)) return true;
    if (ended) {
      ended_ = true;
      ending_ = Ending::kEndOfTrack;
      endedAt_ = reader_.Offset();
      return false;
    }
    // The window ends inside the event: a streamed file's next window
    // starts with it, and is larger, for an event larger than the last.
    if (!MoreAfterWindow()) {
      ended_ = true;  // the track's bytes end, perhaps inside this event
      ending_ = event.offset == reader_.End() ? Ending::kEndOfBytes : Ending::kInsideEvent;
      endedAt_ = event.offset;
      return false;
    }
    Fill(event.offset, 2 * (reader_.End() - event.offset) + kRoom);
  }
}

bool TrackDecoder::Decode(MidiEvent& event, bool& ended) {
  event = MidiEvent{};
  event.offset = reader_.Offset();
  std::uint8_t first = 0;
  if (!reader_.TryReadVariableLength(event.delta) || !reader_.TryReadByte(first)) return false;
  const std::size_t statusAt = reader_.Offset() - 1;
  bool complete = true;
  if (first == 0xFF) {
    event.status = first;
    std::uint32_t length = 0;
    complete = reader_.TryReadByte(event.metaType) && reader_.TryReadVariableLength(length) &&
               reader_.TryReadBytes(length, event.data);
    if (complete && event.metaType == kMetaEndOfTrack) {
      ended = true;
      CheckNoChunkAfterEnd();
      return false;
    }
  } else if (first == 0xF0 || first == 0xF7) {
    event.status = first;
    std::uint32_t length = 0;
    complete = reader_.TryReadVariableLength(length) && reader_.TryReadBytes(length, event.data);
  } else if (first > 0xF0) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char status[] = {kHex[first >> 4], kHex[first & 15], '\0'};
    MidiFileFailure(statusAt,
                    std::string("status byte ") + status + " where an event should start");
  } else {
    // Meta and SysEx events leave running status as it was (as TiMidity++
    // does). Data bytes are counted, not judged by their high bit, as a
    // player counts them.
    std::size_t dataBytes = 0;
    if (first & 0x80) {
      runningStatus_ = first;
      dataBytes = kDataBytes[(first >> 4) & 7];
    } else {
      if (runningStatus_ == 0) MidiFileFailure(statusAt, "running status with no status before it");
      dataBytes = kDataBytes[(runningStatus_ >> 4) & 7] - 1;
    }
    event.status = runningStatus_;
    std::string_view data;
    complete = reader_.TryReadBytes(dataBytes, data);
    if (complete) {
      // Under running status `first` is the first data byte itself.
      const std::string bytes = (first & 0x80 ? std::string() : std::string(1, char(first))) +
                                std::string(data) + std::string(2, '\0');
      event.data1 = static_cast<std::uint8_t>(bytes[0]);
      event.data2 = static_cast<std::uint8_t>(bytes[1]);
    }
  }
  return complete;
}

}  // namespace lyraskein
