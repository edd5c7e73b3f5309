#include "midi/track_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "midi_bytes.h"
#include "reading_helpers.h"
#include "run_stop.h"

namespace lyraskein {
namespace {

using midi_bytes::Bytes;
using midi_bytes::EndOfTrack;
using midi_bytes::Lyric;
using midi_bytes::NoteOn;
using midi_bytes::Text;
using midi_bytes::VarLen;

struct Decoded {
  std::uint32_t delta;
  int status;
  int metaType;
  std::string data;
  bool operator==(const Decoded&) const = default;
};

void PrintTo(const Decoded& d, std::ostream* out) {
  *out << "+" << d.delta << " " << std::hex << d.status << " " << d.metaType << " " << std::dec
       << testing::PrintToString(d.data);
}

std::vector<Decoded> DecodeAll(const std::string& events) {
  const std::string file = "pre" + events + "post";
  const HeldMidiSource bytes(file);
  TrackDecoder decoder(bytes, TrackSpan{3, 3 + events.size()});
  std::vector<Decoded> out;
  MidiEvent event;
  while (decoder.Next(event)) {
    out.push_back(Decoded{event.delta, event.status, event.metaType, std::string(event.data)});
  }
  return out;
}

TEST(MidiTrackDecoder, DecodesEachKindOfEvent) {
  struct Case {
    const char* name;
    std::string events;
    std::vector<Decoded> decoded;
  };
  const Case cases[] = {
      {"note on, two data bytes", Bytes({0x00, 0x91, 60, 100}), {{0, 0x91, 0, ""}}},
      {"program change, one data byte, then a meta event",
       Bytes({0x05, 0xC0, 0x07}) + Lyric(0x81, "ka"),
       {{5, 0xC0, 0, ""}, {0x81, 0xFF, 5, "ka"}}},
      {"running status",
       Bytes({0x00, 0x90, 60, 100, 0x10, 62, 100, 0x10, 64, 0}),
       {{0, 0x90, 0, ""}, {0x10, 0x90, 0, ""}, {0x10, 0x90, 0, ""}}},
      {"running status lives on across meta and SysEx events",
       Bytes({0x00, 0xB0, 7, 100}) + Text(0, "t") +
           Bytes({0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 10, 20}),
       {{0, 0xB0, 0, ""}, {0, 0xFF, 1, "t"}, {0, 0xF0, 0, "\x7E\xF7"}, {0, 0xB0, 0, ""}}},
      {"data bytes above 7F are counted, not taken for a status",
       Bytes({0x00, 0x90, 0xBC, 0xE4, 0x00, 0xC0, 0x99}) + Lyric(0, "x"),
       {{0, 0x90, 0, ""}, {0, 0xC0, 0, ""}, {0, 0xFF, 5, "x"}}},
      {"F7 escape with a long length",
       Bytes({0x00, 0xF7, 0x81, 0x00}) + std::string(128, 'e'),
       {{0, 0xF7, 0, std::string(128, 'e')}}},
      {"pitch wheel and channel pressure",
       Bytes({0x00, 0xE3, 0, 64, 0x00, 0xD3, 5}),
       {{0, 0xE3, 0, ""}, {0, 0xD3, 0, ""}}},
      {"the end-of-track event ends it",
       Lyric(0, "a") + EndOfTrack() + Lyric(0, "after"),
       {{0, 0xFF, 5, "a"}}},
      {"no end-of-track event: the bytes end it",
       Lyric(0, "a") + Lyric(3, "b"),
       {{0, 0xFF, 5, "a"}, {3, 0xFF, 5, "b"}}},
      {"a text cut off by the end is dropped",
       Lyric(0, "a") + Bytes({0x00, 0xFF, 0x05, 0x09}) + "abc",
       {{0, 0xFF, 5, "a"}}},
      {"a note cut off by the end is dropped",
       Lyric(0, "a") + Bytes({0x00, 0x90, 60}),
       {{0, 0xFF, 5, "a"}}},
      {"a delta cut off by the end", Lyric(0, "a") + Bytes({0x81}), {{0, 0xFF, 5, "a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeAll(c.events), c.decoded);
  }
}

TEST(MidiTrackDecoder, GivesEachEventItsOffsetInTheFile) {
  const std::string events = Lyric(0, "a") + NoteOn(0x81, 60);
  const std::string file = "pre" + events;
  const HeldMidiSource bytes(file);
  TrackDecoder decoder(bytes, TrackSpan{3, file.size()});
  MidiEvent event;
  ASSERT_TRUE(decoder.Next(event));
  EXPECT_EQ(event.offset, 3u);
  ASSERT_TRUE(decoder.Next(event));
  EXPECT_EQ(event.offset, 8u);
  EXPECT_EQ(event.delta, 0x81u);
}

// `track` as a source held whole or, with `streamPieces`, streamed that
// many bytes a read.
class TrackSource {
 public:
  TrackSource(const std::string& track, std::size_t streamPieces)
      : stream_(track, streamPieces),
        held_(track),
        streamed_(stream_),
        heldWhole_(streamPieces == 0) {}
  const MidiSource& Get() const {
    return heldWhole_ ? static_cast<const MidiSource&>(held_) : streamed_;
  }

 private:
  MemoryStream stream_;
  HeldMidiSource held_;
  StreamedMidiSource streamed_;
  bool heldWhole_;
};

// Decodes `track` as one track with Next or NextCarefully: the events, and
// the report of the stop the track ends the run with (empty if none). With
// `streamPieces`, from a stream that gives that many bytes a read.
std::pair<std::vector<Decoded>, std::string> DecodeBoth(const std::string& track, bool carefully,
                                                        std::size_t streamPieces = 0) {
  TrackSource source(track, streamPieces);
  TrackDecoder decoder(source.Get(), TrackSpan{0, track.size()});
  std::vector<Decoded> out;
  MidiEvent event;
  try {
    while (carefully ? decoder.NextCarefully(event) : decoder.Next(event)) {
      out.push_back(Decoded{event.delta, event.status, event.metaType, std::string(event.data)});
      out.back().delta += static_cast<std::uint32_t>(event.offset) << 28;  // offsets must agree too
    }
  } catch (const RunStop& stop) {
    return {out, stop.message};
  }
  return {out, ""};
}

// The meta and SysEx events of `track`, each with the tick and the count of
// events up to it, by NextMeta or by Next; and the stop's report, as above.
std::pair<std::vector<std::string>, std::string> MetaEvents(const std::string& track, bool skipping,
                                                            std::size_t streamPieces = 0) {
  TrackSource source(track, streamPieces);
  TrackDecoder decoder(source.Get(), TrackSpan{0, track.size()});
  std::vector<std::string> out;
  std::uint64_t tick = 0;
  std::uint64_t order = 0;
  MidiEvent event;
  try {
    for (;;) {
      if (skipping) {
        if (!decoder.NextMeta(event, tick, order)) break;
      } else {
        if (!decoder.Next(event)) break;
        tick += event.delta;
        ++order;
        if (event.status < 0xF0) continue;
      }
      out.push_back(std::to_string(tick) + " #" + std::to_string(order) + " @" +
                    std::to_string(event.offset) + " " + std::to_string(event.status) + "/" +
                    std::to_string(event.metaType) + " " + std::string(event.data));
    }
  } catch (const RunStop& stop) {
    return {out, stop.message};
  }
  return {out, ""};
}

TEST(MidiTrackDecoder, TheFastPathAgreesWithTheCarefulOneOnRandomTracks) {
  std::mt19937 random(7);
  auto pick = [&random](int below) {
    return std::uniform_int_distribution<int>(0, below - 1)(random);
  };
  for (int round = 0; round < 2000; ++round) {
    std::string track;
    const int events = pick(40);
    for (int i = 0; i < events; ++i) {
      const int deltas[] = {0, 5, 0x7F, 0x80, 0x3FFF, 0x4000, 0x0FFFFFFF};
      std::string event = VarLen(deltas[pick(7)]);
      switch (pick(8)) {
        case 0:
          event += Bytes({0x80 + pick(0x70), pick(256), pick(256)});
          break;  // any channel message
        case 1:
          event += Bytes({pick(0x80), pick(256)});
          break;  // running status
        case 2:
          event += Bytes({0xFF, pick(256)}) + VarLen(pick(3) == 0 ? 200 : pick(8)) +
                   std::string(pick(20), 'x');
          break;
        case 3:
          event += Bytes({0xF0 + 7 * pick(2)}) + VarLen(pick(5)) + std::string(3, '\x7F');
          break;
        case 4:
          event = Lyric(deltas[pick(7)], std::string(pick(140), 'y'));
          break;
        case 5:
          event += Bytes({0xF1 + pick(15)});
          break;  // mostly faults
        case 6:
          event = Bytes({0x4D, 0x54, 0x72, 0x6B});
          break;  // "MTrk" where an event starts
        default:
          event += Bytes({0xC0 + pick(16), pick(128)});
          break;
      }
      track += event;
    }
    track = track.substr(
        0, track.size() - std::min<std::size_t>(track.size(), pick(4)));  // cut short now and then
    SCOPED_TRACE(testing::PrintToString(track));
    const auto careful = DecodeBoth(track, true);
    ASSERT_EQ(DecodeBoth(track, false), careful);
    // A streamed track's windows end anywhere: inside a delta, a length, a
    // text, or just before an "MTrk".
    ASSERT_EQ(DecodeBoth(track, false, 1), careful);
    ASSERT_EQ(DecodeBoth(track, false, 3), careful);
    // Skipping channel messages changes nothing else.
    const auto meta = MetaEvents(track, false);
    ASSERT_EQ(MetaEvents(track, true), meta);
    ASSERT_EQ(MetaEvents(track, true, 2), meta);
  }
}

TEST(MidiTrackDecoder, TheFastPathAgreesWithTheCarefulOneOnTheBundledSongs) {
  const std::filesystem::path songs = std::filesystem::path(LYRASKEIN_FIXTURES) / "songs";
  for (const char* name :
       {"twinkle.kar", "Negra_Sombra.kar", "haendel_hallelujah.mid", "test.mid"}) {
    SCOPED_TRACE(name);
    std::ifstream in(songs / name, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const MidiLayout layout = ReadLayout(HeldMidiSource(file));
    ASSERT_FALSE(layout.tracks.empty());
    for (const TrackSpan& span : layout.tracks) {
      const std::string track = file.substr(span.begin, span.end - span.begin);
      const auto fast = DecodeBoth(track, false);
      EXPECT_EQ(fast, DecodeBoth(track, true));
      EXPECT_EQ(fast.second, "");
      EXPECT_EQ(MetaEvents(track, true), MetaEvents(track, false));
    }
  }
}

}  // namespace
}  // namespace lyraskein
