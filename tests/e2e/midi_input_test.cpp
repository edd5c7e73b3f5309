// MIDI and karaoke files converted directly: the same script as from the
// event list a sequencer exports from them, read in their own lines; RIFF
// RMID wrappers; the line marks of lyric events; and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "binary_runner.h"
#include "event_lines.h"
#include "midi_bytes.h"

namespace {

namespace fs = std::filesystem;
using e2e::Beat;
using e2e::Mode;
using e2e::RunBinary;
using e2e::RunResult;
using e2e::TempDir;

// Names of the songs in the fixture folder, which become the parameters of MidiSong below. A song
// dropped into the folder is picked up without a change here, but it needs an event list with the
// same stem beside it.
std::vector<std::string> MidiSongs() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(e2e::Fixture("songs"))) {
    const std::string extension = entry.path().extension().string();
    // test.mid holds no word: its event list makes a script of empty beats,
    // the file itself the no-lyrics stop (AMidiFileWithoutAWordIsTheNoLyricsStop).
    if (entry.path().filename() == "test.mid") continue;
    // The comparison is case-sensitive, so a file ending in ".MID" would not become a test.
    if (extension == ".mid" || extension == ".kar")
      names.push_back(entry.path().filename().string());
  }
  // A directory iterator promises no order; sorting keeps the tests in the same order on every
  // machine.
  std::sort(names.begin(), names.end());
  return names;
}

// Puts the two paths first and the switches after them. An empty `output` sends the script to
// standard output, where the caller finds it in `out`. The exit status is not checked here, so the
// caller has to look at it.
RunResult Convert(const std::string& input, const std::string& output,
                  std::vector<std::string> switches = {}) {
  std::vector<std::string> args = {input, output};
  args.insert(args.end(), switches.begin(), switches.end());
  return RunBinary(args);
}

class MidiSong : public ::testing::TestWithParam<std::string> {};

// The parameter is a file name with its extension: "twinkle.kar" is compared with "twinkle.txt".
// Each side gets its own switch, --plain for the MIDI file and /kar for the list.
TEST_P(MidiSong, SameScriptAsItsEventListInItsOwnLines) {
  const fs::path midi = e2e::Fixture("songs/" + GetParam());
  const fs::path events = fs::path(midi).replace_extension(".txt");
  TempDir dir;
  RunResult direct = Convert(midi.string(), dir / "direct.wrd", {"--plain"});
  RunResult listed = Convert(events.string(), dir / "listed.wrd", {"/kar"});
  // Both runs must have succeeded before the scripts are compared, or a match would say nothing
  // about the conversion.
  ASSERT_EQ(direct.status, 0) << direct.err;
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(direct.out, "");
  EXPECT_EQ(direct.err, "");
  // Compared inside EXPECT_TRUE so that a failure prints one short message instead of two whole
  // scripts.
  EXPECT_TRUE(e2e::ReadFile(dir / "direct.wrd") == e2e::ReadFile(dir / "listed.wrd"))
      << "the scripts differ";
}

INSTANTIATE_TEST_SUITE_P(Songs, MidiSong, ::testing::ValuesIn(MidiSongs()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so "twinkle.kar" becomes "twinkle_kar". Keeping the
                           // extension keeps a .mid and a .kar of the same stem apart.
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

#ifndef _WIN32
// A MIDI file of 8 MB or more is read as a stream, a window at a time: its
// script must be the one its bytes give through a pipe, which is read whole.
TEST(LargeMidiFile, StreamedGivesTheScriptOfTheSameBytesReadWhole) {
  TempDir dir;
  const std::string song = midi_bytes::LargeSong(99999);
  // Below this size the file would not be streamed, and the test would no longer compare two ways
  // of reading.
  ASSERT_GE(song.size(), 8'000'000u);
  e2e::WriteFile(dir / "song.mid", song);
  const RunResult streamed = Convert(dir / "song.mid", dir / "song.wrd", {"--plain"});
  ASSERT_EQ(streamed.status, 0) << streamed.err;
  // The shell takes the argument after the command string as "$0", here the binary. `song` goes to
  // the shell's standard input, `cat` turns it into a pipe, and the empty output name brings the
  // script back in `whole.out`.
  const RunResult whole =
      RunBinary({"-c", "cat | \"$0\" /dev/stdin \"\" --plain", LYRASKEIN_BINARY}, song, "/bin/sh");
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_TRUE(e2e::ReadFile(dir / "song.wrd") == whole.out) << "the scripts differ";
  // Every beat of 49,999 measures of 4/4 and 50,000 of 3/4 sings "la".
  std::size_t syllables = 0;
  // Stepping by 2 goes past the "la" just found; a hyphen added at a line break does not change
  // the count.
  for (std::size_t at = whole.out.find("la"); at != std::string::npos;
       at = whole.out.find("la", at + 2)) {
    ++syllables;
  }
  // 199,996 + 150,000 = 349,996 syllables. Equal scripts alone would not show words that both ways
  // of reading had lost.
  EXPECT_EQ(syllables, 4u * 49999 + 3u * 50000);
}
#endif  // _WIN32

using midi_bytes::BigEndian;
using midi_bytes::Chunk;
using midi_bytes::EndOfTrack;
using midi_bytes::Header;
using midi_bytes::Lyric;
using midi_bytes::RiffChunk;
using midi_bytes::Rmid;
using midi_bytes::Song;
using midi_bytes::Text;
using midi_bytes::TimeSig;
using midi_bytes::Track;

using Variants = std::vector<std::pair<const char*, std::string>>;

// Each of `variants`, written to `fileName` in `dir`, converts to `expected`.
void ExpectEachConvertsTo(const std::string& expected, const Variants& variants, const TempDir& dir,
                          const std::string& fileName) {
  // The variants share one directory, so song.wrd from the one before is still there when the next
  // starts. A run that wrote nothing would leave a matching script behind; the status check is
  // what catches it.
  for (const auto& [name, bytes] : variants) {
    SCOPED_TRACE(name);
    e2e::WriteFile(dir / fileName, bytes);
    RunResult run = Convert(dir / fileName, dir / "song.wrd");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(e2e::ReadFile(dir / "song.wrd") == expected) << "the scripts differ";
  }
}

// The expected script comes from converting the bare .kar with no switches, just as the helper
// converts the wrapped ones. The sound bank has an odd length, 301 bytes, and RIFF aligns chunks
// to even offsets, so finding "data" after it depends on counting the pad byte.
TEST(MidiInput, RmidFileGivesTheScriptOfTheFileItHolds) {
  const std::string song = e2e::ReadFile(e2e::Fixture("songs/twinkle.kar"));
  const std::string info = RiffChunk("LIST", "INFO" + RiffChunk("INAM", "Twinkle"));
  const std::string bank = RiffChunk("DLS ", std::string(301, '\x7F'));
  TempDir dir;
  ASSERT_EQ(Convert(e2e::Fixture("songs/twinkle.kar"), dir / "twinkle.wrd").status, 0);
  const std::string expected = e2e::ReadFile(dir / "twinkle.wrd");
  const Variants rmids = {
      {"data alone", Rmid({RiffChunk("data", song)})},
      {"INFO list and sound bank before data", Rmid({info, bank, RiffChunk("data", song)})},
      {"sound bank after data", Rmid({RiffChunk("data", song), bank})},
  };
  ExpectEachConvertsTo(expected, rmids, dir, "song.rmi");
}

TEST(MidiInput, LyricsEndingInCrOrLfStartTheNextLineOrVerse) {
  // One syllable a beat in 4/4; control bytes never reach the script, and a
  // lone CR is a syllable of its own that only starts a line.
  using namespace std::string_literals;
  const std::string events = Lyric(0, "Hel") + Lyric(480, "lo\r") + Lyric(480, "world\n") +
                             Lyric(480, "a\0\0\0"s) + Lyric(480, "\r") + Lyric(480, "gain") +
                             Lyric(480, "x\ty");
  TempDir dir;
  e2e::WriteFile(dir / "song.mid", Song({events}, 0));
  RunResult run = Convert(dir / "song.mid", "", {"--plain"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Mode(23) + Beat(1, 1, "Hel") + Beat(1, 4, "lo") + Beat(2, 1, "world") +
                         Beat(4, 1, "a") + Beat(4, 2) + Beat(5, 1, "gain") + Beat(5, 5, "xy") +
                         Beat(5, 7));
}

TEST(MidiInput, DamagedFilesEndWith217AndLeaveTheOldScript) {
  const std::string header = Header(0, 1, 480);
  const std::string track = Track(Lyric(0, "la") + EndOfTrack());
  // Each case breaks one rule: a header of 3 bytes where 6 are needed, a format or division that
  // is refused, a data byte 3C with no status to apply to, a fifth byte in a number limited to
  // four, and the undefined status F4. Strings holding NULs carry an explicit length, or they
  // would be cut at the first one.
  const std::pair<const char*, std::string> cases[] = {
      {"header chunk too short", Chunk("MThd", std::string("\x00\x00\x00", 3)) + track},
      {"format 2", Header(2, 1, 480) + track},
      {"division in SMPTE frames",
       Chunk("MThd", BigEndian(0, 2) + BigEndian(1, 2) + "\xE7\x28") + track},
      {"running status with no status before it",
       header + Chunk("MTrk", std::string("\x00\x3C\x40\x00\xFF\x2F\x00", 7))},
      {"variable-length number over four bytes",
       header + Chunk("MTrk", "\x81\x81\x81\x81\x01\xFF\x05\x02la")},
      {"a status byte where none can be", header + Chunk("MTrk", std::string("\x00\xF4\x00", 3))},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    e2e::WriteFile(dir / "song.mid", bytes);
    e2e::WriteFile(dir / "song.wrd", "old script");
    RunResult run = Convert(dir / "song.mid", dir / "song.wrd");
    EXPECT_EQ(run.status, 217);
    EXPECT_EQ(run.out, "");
    // Only the start is compared, because the byte offset and the reason differ from case to case.
    EXPECT_TRUE(
        run.err.starts_with("lyraskein: " + dir / "song.mid" + ": invalid MIDI file: byte "))
        << run.err;
    EXPECT_EQ(e2e::ReadFile(dir / "song.wrd"), "old script");
  }
}

TEST(MidiInput, DamageThePlayerPassesOverConvertsAsTheWholeFileWithOneWarning) {
  // lindaamiga.mid: format 1, five tracks, the words in the second; 6999 bytes.
  const std::string song = e2e::ReadFile(e2e::Fixture("songs/lindaamiga.mid"));
  ASSERT_EQ(song.substr(0, 4), "MThd");
  ASSERT_EQ(song.size(), 6999u);
  std::string moreTracksCounted = song;
  // Byte 11 is the low byte of the track count: 4 bytes of "MThd", 4 of length and 2 of format
  // come before the count at 10 and 11. The header now claims 6 tracks for 5.
  moreTracksCounted[11] = static_cast<char>(moreTracksCounted[11] + 1);
  std::string lastTrackCutShort = song.substr(0, song.size() - 40);
  // "JUNK" and a length byte: the literal ends at its first NUL.
  std::string junkAfterTheEnd =
      song + "\x4A\x55\x4E\x4B\x03\x00\x00\x00" + std::string(4096, '\x5A');
  struct Case {
    const char* name;
    std::string bytes;
    std::string warning;  // after "lyraskein: FILE: "
  };
  // The offsets follow from the sizes: 6999 is the end of the intact song, 6999 - 40 = 6959 the
  // end of the cut one, and the junk is 5 bytes of literal plus 4096 of filler, 4101 in all.
  const std::vector<Case> cases = {
      {"fewer tracks than the header counts", moreTracksCounted,
       "byte 6999: the file ends after track 5, though its header counts 6; the tracks there are "
       "converted"},
      {"the last track cut short, its end-of-track lost", lastTrackCutShort,
       "byte 6959: the file ends inside track 5; the words before it are converted"},
      {"kilobytes of junk after the last track, read as a 48 MB chunk", junkAfterTheEnd,
       "byte 6999: 4101 bytes after track 5 are no chunk; they are passed over"},
  };
  TempDir dir;
  ASSERT_EQ(Convert(e2e::Fixture("songs/lindaamiga.mid"), dir / "whole.wrd").status, 0);
  const std::string whole = e2e::ReadFile(dir / "whole.wrd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::WriteFile(dir / "song.mid", c.bytes);
    RunResult run = Convert(dir / "song.mid", dir / "song.wrd");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    // Compared whole, not searched, so a second warning or any other message fails the test.
    EXPECT_EQ(run.err, "lyraskein: " + dir / "song.mid" + ": " + c.warning + "\n");
    EXPECT_TRUE(e2e::ReadFile(dir / "song.wrd") == whole) << "the scripts differ";
  }
}

TEST(MidiInput, AMidiFileWithoutAWordIsTheNoLyricsStop) {
  // 入力ファイルが違うか、歌詞がないようです。 in Shift_JIS
  const std::string noLyrics =
      "\x93\xFC\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x88\xE1"
      "\x82\xA4\x82\xA9\x81\x41\x89\xCC\x8E\x8C\x82\xAA\x82\xC8\x82\xA2"
      "\x82\xE6\x82\xA4\x82\xC5\x82\xB7\x81\x42\x0D\x0A";
  // The first case is a single note, switched on at once and off 0x60 = 96 ticks later. In the
  // last, the texts begin with "@", which marks karaoke file information and not words to sing.
  const std::pair<const char*, std::string> cases[] = {
      {"notes only", Song({std::string("\x00\x90\x3C\x40\x60\x80\x3C\x00", 8)}, 0)},
      {"meters and notes (the bundled test.mid)", e2e::ReadFile(e2e::Fixture("songs/test.mid"))},
      {"a karaoke file's header texts only",
       Song({Text(0, "@KMIDI KARAOKE FILE") + Text(0, "@LENGL") + TimeSig(0, 3, 2)})},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    e2e::WriteFile(dir / "song.mid", bytes);
    RunResult run = Convert(dir / "song.mid", dir / "song.wrd");
    // Status 1, not the 217 of a damaged file: these files can be read but give nothing to
    // convert. The Japanese message goes to standard output, the line naming the file to standard
    // error.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, noLyrics);
    EXPECT_EQ(run.err,
              "lyraskein: " + dir / "song.mid" +
                  ": nothing to convert: no lyric or text event of any track holds a word\n");
    EXPECT_FALSE(fs::exists(dir / "song.wrd"));
  }
}

}  // namespace
