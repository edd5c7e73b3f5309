/*
 * Builds small songs as bytes and checks how ReadNoteLines pairs note-ons with note-offs into
 * lines of notes, kept apart by track and channel. NoteLinesOf hands one source to both ReadLayout
 * and ReadNoteLines. The builders take ticks since the last event, so the expected start and end
 * ticks are running sums.
 */
#include "midi/note_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi_bytes.h"

namespace lyraskein {
namespace {

using midi_bytes::Bytes;
using midi_bytes::Lyric;
using midi_bytes::NoteOffAt;
using midi_bytes::NoteOnAt;
using midi_bytes::Song;

std::vector<NoteLine> NoteLinesOf(const std::string& file) {
  const HeldMidiSource bytes(file);
  return ReadNoteLines(bytes, ReadLayout(bytes));
}

TEST(ReadNoteLines, EveryTrackAndChannelApartTheDrumsLeftOut) {
  const std::string file = Song({
      Lyric(0, "la"),
      // Channel 1, and channel 10 (drums) on the same ticks.
      NoteOnAt(0, 0, 60) + NoteOnAt(0, 9, 36) + NoteOffAt(480, 0, 60) + NoteOffAt(0, 9, 36) +
          NoteOnAt(0, 0, 62) + NoteOnAt(480, 0, 62, 0),
      // Channel 3 under running status: note-on 64, 480 ticks later 64 at velocity 0.
      NoteOnAt(240, 2, 64) + Bytes({0x83, 0x60, 64, 0}),
  });
  // Channels go in from 0 and come out from 1. The delta 83 60 is 3 * 128 + 96 = 480, so key 64
  // ends at 240 + 480 = 720.
  const std::vector<NoteLine> lines = NoteLinesOf(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].track, 2u);
  EXPECT_EQ(lines[0].channel, 1);
  EXPECT_EQ(lines[0].notes, (std::vector<SungNote>{{0, 480, 60}, {480, 960, 62}}));
  EXPECT_EQ(lines[1].track, 3u);
  EXPECT_EQ(lines[1].channel, 3);
  EXPECT_EQ(lines[1].notes, (std::vector<SungNote>{{240, 720, 64}}));
}

TEST(ReadNoteLines, AKeyStruckTwiceEndsFirstThenSecondAndOneStillSoundingEndsWithItsTrack) {
  const std::string file = Song({NoteOnAt(0, 4, 67) + NoteOnAt(100, 4, 67) + NoteOffAt(100, 4, 67) +
                                 NoteOffAt(100, 4, 67) + NoteOnAt(0, 4, 69) + NoteOnAt(50, 4, 71) +
                                 NoteOffAt(0, 4, 71) + NoteOnAt(100, 4, 72) + Lyric(200, "end")});
  // Key 67 starts at 0 and 100; the note-off at 200 ends the first, the one at 300 the second. Key
  // 71 goes on and off at 350. Keys 69 and 72 get no note-off and end at 450 + 200 = 650.
  const std::vector<NoteLine> lines = NoteLinesOf(file);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].channel, 5);
  // A note of no length is none.
  EXPECT_EQ(lines[0].notes,
            (std::vector<SungNote>{{0, 200, 67}, {100, 300, 67}, {300, 650, 69}, {450, 650, 72}}));
}

}  // namespace
}  // namespace lyraskein
