#include "midi/chunks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi_bytes.h"
#include "midi_reading.h"

namespace lyraskein {
namespace {

using midi_bytes::BigEndian;
using midi_bytes::Bytes;
using midi_bytes::Chunk;
using midi_bytes::EndOfTrack;
using midi_bytes::Header;
using midi_bytes::LittleEndian32;
using midi_bytes::Lyric;
using midi_bytes::NoteOn;
using midi_bytes::RiffChunk;
using midi_bytes::Rmid;
using midi_bytes::Song;
using midi_bytes::Track;
using midi_reading::Read;
using midi_reading::Values;

TEST(MidiLayout, FindsTracksAmongOtherChunks) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<TrackSpan> tracks;  // as offsets into the file
  };
  const std::string track = Track(NoteOn(0, 60) + EndOfTrack());  // 8 + 8 bytes
  const Case cases[] = {
      {"two tracks", Header(1, 2, 96) + track + track, {{22, 30}, {38, 46}}},
      {"a chunk of another kind between them",
       Header(1, 2, 96) + track + Chunk("XFIH", "abc") + track,
       {{22, 30}, {49, 57}}},
      {"a longer header: its extra bytes passed over",
       Chunk("MThd", BigEndian(1, 2) + BigEndian(1, 2) + BigEndian(96, 2) + "ext") + track,
       {{25, 33}}},
      {"fewer tracks than the header counts", Header(1, 5, 96) + track, {{22, 30}}},
      {"format 0 reads one track only", Header(0, 2, 96) + track + track, {{22, 30}}},
      {"a chunk after the counted tracks is never read",
       Header(1, 1, 96) + track + track,
       {{22, 30}}},
      {"the last track cut short: it ends with the file",
       Header(1, 1, 96) + std::string("MTrk") + BigEndian(400, 4) + NoteOn(0, 60),
       {{22, 26}}},
      {"junk after the last track claiming 48 MB",
       Header(1, 3, 96) + track + Bytes({0x03, 0x00, 0x00, 0x00}) + BigEndian(48u << 20, 4) +
           std::string(3000, 'j'),
       {{22, 30}}},
      {"a chunk header cut off by the end", Header(1, 2, 96) + track + "MTr", {{22, 30}}},
      {"a track longer than its length says runs on to the next MTrk",
       Header(1, 2, 96) + "MTrk" + BigEndian(2, 4) + NoteOn(0, 60) + EndOfTrack() + track,
       {{22, 30}, {38, 46}}},
      {"junk where a chunk should start: the walk goes on at the next MTrk",
       Header(1, 2, 96) + track + Bytes({0x01, 0x02, 0x03, 0x04, 0x05}) + track,
       {{22, 35}, {43, 51}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MidiLayout layout = ReadLayout(HeldMidiSource(c.file));
    ASSERT_EQ(layout.tracks.size(), c.tracks.size());
    for (std::size_t i = 0; i < c.tracks.size(); ++i) {
      EXPECT_EQ(layout.tracks[i].begin, c.tracks[i].begin) << "track " << i;
      EXPECT_EQ(layout.tracks[i].end, c.tracks[i].end) << "track " << i;
    }
  }
}

TEST(MidiLayout, ReadsTheHeaderFields) {
  const std::string file = Header(1, 3, 0x1E0);
  const MidiLayout layout = ReadLayout(HeldMidiSource(file));
  EXPECT_EQ(layout.header.format, 1);
  EXPECT_EQ(layout.header.trackCount, 3);
  EXPECT_EQ(layout.header.ticksPerQuarter, 0x1E0);
  EXPECT_TRUE(layout.tracks.empty());
}

TEST(MidiLayout, FindsTheFileInsideAnRmidWhereverItsDataChunkLies) {
  const std::string smf = Song({Lyric(0, "la")});
  const std::string info = RiffChunk("LIST", "INFOINAM" + LittleEndian32(5) + "Song" + '\0' + '\0');
  const std::string bank = RiffChunk("RIFF", "DLS " + RiffChunk("colh", "abc"));  // odd: padded
  struct Case {
    const char* name;
    std::string file;
    std::size_t smfAt;
  };
  const Case cases[] = {
      {"data first", Rmid({RiffChunk("data", smf), info, bank}), 20},
      {"info and a sound bank before it", Rmid({info, bank, RiffChunk("data", smf)}),
       12 + info.size() + bank.size() + 8},
      {"a wrong RIFF length",
       [&] {
         std::string file = Rmid({info, RiffChunk("data", smf)});
         file.replace(4, 4, LittleEndian32(4));
         return file;
       }(),
       12 + info.size() + 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(IsMidiFile(c.file));
    const TrackSpan span = LocateMidiFile(HeldMidiSource(c.file));
    EXPECT_EQ(span.begin, c.smfAt);
    EXPECT_EQ(span.end, c.smfAt + smf.size());
    EXPECT_EQ(Values(Read(c.file)), std::vector<std::string>{"la"});
  }
}

TEST(MidiLayout, IsMidiFileKnowsBothWrappings) {
  EXPECT_TRUE(IsMidiFile("MThd"));
  EXPECT_TRUE(IsMidiFile(std::string_view("RIFF\x10\0\0\0RMIDdata", 16)));
  EXPECT_FALSE(IsMidiFile(std::string_view("RIFF\x10\0\0\0WAVEfmt ", 16)));
  EXPECT_FALSE(IsMidiFile("RIFF\x10RMI"));
  EXPECT_FALSE(IsMidiFile("No.\tTr\tCh"));
  EXPECT_FALSE(IsMidiFile("MTh"));
  EXPECT_FALSE(IsMidiFile(""));
}

}  // namespace
}  // namespace lyraskein
