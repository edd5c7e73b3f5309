/*
 * Turns each track's note-on and note-off events into notes with a start, an end and a key,
 * grouped by channel. ReadNoteLines decodes one track at a time into a fresh TrackNotes, which
 * queues the start ticks of sounding keys and files a note once its end is known. After the
 * track's last event, EndAll must close what is left before the channels are sorted and moved out.
 */
#include "midi/note_lines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "midi/track_decoder.h"

namespace lyraskein {

namespace {

constexpr int kChannels = 16;
constexpr int kKeys = 128;

// One track's notes, channel by channel.
class TrackNotes {
 public:
  void On(int channel, int key, std::uint64_t tick) {
    sounding_[Slot(channel, key)].push_back(tick);
  }
  void Off(int channel, int key, std::uint64_t tick) {
    std::vector<std::uint64_t>& starts = sounding_[Slot(channel, key)];
    if (starts.empty()) return;  // a note-off for no note
    // The oldest start ends first: starts at 0 and 10 with note-offs at 20 and 30 give notes 0-20
    // and 10-30.
    Add(channel, key, starts.front(), tick);
    starts.erase(starts.begin());
  }
  // Ends what still sounds at `tick`, the track's end.
  void EndAll(std::uint64_t tick) {
    for (int channel = 0; channel < kChannels; ++channel) {
      for (int key = 0; key < kKeys; ++key) {
        for (const std::uint64_t start : sounding_[Slot(channel, key)]) {
          Add(channel, key, start, tick);
        }
      }
    }
  }
  std::array<std::vector<SungNote>, kChannels>& Channels() { return channels_; }

 private:
  // One index per pair: channel 1, key 60 gives 188. Channels below 16 and keys below 128 stay
  // within the table.
  static std::size_t Slot(int channel, int key) {
    return static_cast<std::size_t>(channel * kKeys + key);
  }
  void Add(int channel, int key, std::uint64_t start, std::uint64_t end) {
    if (end > start)
      channels_[static_cast<std::size_t>(channel)].push_back(SungNote{start, end, key});
  }

  // The starts of the notes sounding on each (channel, key), earliest first.
  std::vector<std::vector<std::uint64_t>> sounding_ =
      std::vector<std::vector<std::uint64_t>>(kChannels * kKeys);
  std::array<std::vector<SungNote>, kChannels> channels_;
};

}  // namespace

std::vector<NoteLine> ReadNoteLines(const MidiSource& input, const MidiLayout& layout) {
  std::vector<NoteLine> lines;
  for (std::size_t track = 0; track < layout.tracks.size(); ++track) {
    TrackDecoder decoder(input, layout.tracks[track]);
    TrackNotes notes;
    MidiEvent event;
    std::uint64_t tick = 0;
    while (decoder.Next(event)) {
      // Added before the filter below, since skipped events move time on too.
      tick += event.delta;
      const int kind = event.status & 0xF0;
      const int channel = event.status & 0x0F;
      // The status byte counts channels from 0, kDrumChannel from 1.
      if ((kind != 0x80 && kind != 0x90) || channel + 1 == kDrumChannel) continue;
      const int key = event.data1 & 0x7F;
      if (kind == 0x90 && event.data2 != 0) {
        notes.On(channel, key, tick);
      } else {
        notes.Off(channel, key, tick);
      }
    }
    notes.EndAll(tick);
    for (int channel = 0; channel < kChannels; ++channel) {
      std::vector<SungNote>& found = notes.Channels()[static_cast<std::size_t>(channel)];
      if (found.empty()) continue;
      // Notes are filed as they end, so one lasting 0-100 comes after one lasting 10-20 until
      // sorted.
      std::stable_sort(found.begin(), found.end(),
                       [](const SungNote& a, const SungNote& b) { return a.start < b.start; });
      lines.push_back(NoteLine{track + 1, channel + 1, std::move(found)});
    }
  }
  return lines;
}

}  // namespace lyraskein
