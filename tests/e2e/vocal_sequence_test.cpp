// VOCALOID (.vsq) and UTAU (.ust) sequences, made by
// tests/fixtures/vocal/make_vocal.py from the formats' facts: their notes'
// lyrics are the words, in every output, and no settings text ever is.
// Their golden files are rows of tests/fixtures/goldens.txt.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "midi_bytes.h"

namespace {

using e2e::RunBinary;
using e2e::RunResult;
using e2e::TempDir;

// No script of a sequence shows a piece of its settings: the fault this
// reader was written for.
TEST(VocaloidSequence, NoScriptShowsASettingsLine) {
  for (const std::string mode : {"--plain", "--karaoke"}) {
    SCOPED_TRACE(mode);
    const RunResult run = RunBinary({e2e::Fixture("vocal/kaeru.vsq"), "", mode});
    EXPECT_EQ(run.status, 0) << run.err;
    // Each piece is searched for as a plain substring anywhere in the output, so the song's own
    // lyrics must not contain one of them either, or the test fails without a leak.
    for (const std::string settings : {"DM:", "[Common]", "Version=", "EOS", "ID#", "h#"}) {
      EXPECT_EQ(run.out.find(settings), std::string::npos) << settings;
    }
  }
}

TEST(VocaloidSequence, InfoTellsTheVoicesNotesSetAndTimeOrigins) {
  const std::string path = e2e::Fixture("vocal/kaeru.vsq");
  const RunResult run = RunBinary({"--info", path});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The whole report is compared as one string, so a change of wording, spacing or fixture shows
  // up here. Its numbers hang together: 15 notes less 1 held give 14 syllables, and one 4/4
  // pre-measure at 480 ticks per quarter note is 4 * 480 = 1920 ticks, the tick from which the
  // timed outputs count.
  EXPECT_EQ(run.out,
            path +
                ": a VOCALOID sequence (.vsq), a MIDI file of format 1, 480 ticks per quarter "
                "note, 2 tracks\n"
                "length: 6 measures\n"
                "meters: 4/4 from measure 1\n"
                "words:  track 2, its notes' lyrics (--track N takes another voice track)\n"
                "set:    shift_jis, as VOCALOID writes its words (--from names another)\n"
                "voices: track 2 \"Voice1\" (15 notes)\n"
                "notes:  15 notes, 14 syllables, 1 held (the notes are the melody; a rest of a "
                "quarter note or more ends a line)\n"
                "pre-measures: 1 (the editor's measure 1 is measure 2 here)\n"
                "times:  the WRD script from the file's start, as a player plays the file; LRC, "
                "ASS and UltraStar from the end of the pre-measures (tick 1920, 2.00 s into the "
                "file), where the editor's rendered audio starts\n"
                "readings: none\n"
                "count-ins: 4 marks before 2:1\n");
}

TEST(UtauSequence, InfoTellsTheNotesSetAndTimeOrigin) {
  const std::string path = e2e::Fixture("vocal/sakura_sjis.ust");
  const RunResult run = RunBinary({"--info", path});
  EXPECT_EQ(run.status, 0) << run.err;
  // The same arithmetic holds here: 14 notes less 1 held give 13 syllables. There is no
  // pre-measure to subtract, so all outputs share one time origin, unlike the VOCALOID report.
  EXPECT_EQ(run.out,
            path +
                ": an UTAU sequence (.ust), 480 ticks per quarter note\n"
                "length: 5 measures\n"
                "meters: 4/4 (a UST has none)\n"
                "words:  the notes' lyrics, as a display shows them (no VCV vowel, tone suffix "
                "or rest)\n"
                "set:    shift_jis, UTAU's own where no Charset line names another (--from "
                "names another)\n"
                "notes:  14 notes, 13 syllables, 1 held (the notes are the melody; a rest of a "
                "quarter note or more ends a line)\n"
                "times:  every output from the sequence's first tick, where UTAU's rendered "
                "audio starts\n"
                "readings: none\n"
                "count-ins: none\n");
}

TEST(VocaloidSequence, AnUnreadableSettingsDocumentEndsWith217AndWritesNothing) {
  const std::string song = e2e::ReadFile(e2e::Fixture("vocal/kaeru.vsq"));
  std::string missing = song;
  const std::size_t piece = missing.find("DM:0003:");
  // Without this stop a failed search would go on as npos, and npos + 6 wraps round to 5: the next
  // line would then change a byte near the file's start and test something else.
  ASSERT_NE(piece, std::string::npos);
  missing[piece + 6] = '9';  // DM:0009: where DM:0003: belongs
  struct Case {
    const char* name;
    std::string bytes;
    std::string report;
  };
  // The two cases fail at different stages. The first breaks the order of the pieces, so the
  // report points at the wrong piece itself. The second keeps the pieces before DM:0020: in order
  // but loses the text after them, so the report points at the first piece, where the settings
  // begin. Both offsets are 4 less than the position of "DM:", because a MIDI text event has its
  // status, type and length bytes ahead of its text.
  const Case cases[] = {
      {"a piece missing", missing,
       "invalid MIDI file: byte " + std::to_string(piece - 4) +
           ": track 2: VOCALOID settings piece 9 comes where piece 3 belongs (a piece is "
           "missing)"},
      {"cut inside its settings", song.substr(0, song.find("DM:0020:")),
       "invalid MIDI file: byte " + std::to_string(song.find("DM:0000:") - 4) +
           ": track 2: its VOCALOID settings cannot be read: ID#0001 names the lyric handle "
           "h#0001, which has no L0 line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps an output of one case from being taken for that of the next
    // in the check at the loop's end.
    TempDir dir;
    e2e::WriteFile(dir / "song.vsq", c.bytes);
    const RunResult run = RunBinary({dir / "song.vsq", dir / "song.lrc"});
    EXPECT_EQ(run.status, 217);
    EXPECT_EQ(run.out, "");
    // The / binds tighter than the +, so the path is built first and then joined into the message.
    // The report is searched for within the error output, not compared with all of it.
    EXPECT_NE(run.err.find("lyraskein: " + dir / "song.vsq" + ": " + c.report + "\n"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "song.lrc"));
  }
}

TEST(UtauSequence, NoNoteToSingOrABadLengthEndsTheRunAndWritesNothing) {
  // `err` holds only what follows the song's path, since the temporary folder is not known until
  // the case runs.
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    std::string err;
  };
  // A well-formed file with nothing to sing ends with 1, a malformed one with 217. The bad length
  // ends in the letter O, not a zero, and stands on the file's fourth line, hence ":4:" after the
  // path.
  const Case cases[] = {
      {"rests only",
       "[#VERSION]\r\nUST Version1.2\r\n[#SETTING]\r\nTempo=120\r\n[#0000]\r\nLength=480\r\n"
       "Lyric=R\r\n[#TRACKEND]\r\n",
       1, ": nothing to convert: no note of the UTAU sequence sings a syllable\n"},
      {"a length that is no number",
       "[#SETTING]\r\nTempo=120\r\n[#0000]\r\nLength=48O\r\nLyric=a\r\n", 217,
       ":4: invalid UST file: note [#0000]: Length=48O is no length in ticks\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    e2e::WriteFile(dir / "song.ust", c.bytes);
    const RunResult run = RunBinary({dir / "song.ust"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, "lyraskein: " + dir / "song.ust" + c.err);
    EXPECT_FALSE(std::filesystem::exists(dir / "song.wrd"));
  }
}

TEST(UtauSequence, AWordThatIsNoCharacterOfItsSetIsToldAsForFrom) {
  TempDir dir;
  // In UTF-8 both 0x82 and 0xA0 have the form 10xxxxxx, which can only continue a character, so
  // neither can start one and the message counts 2 bytes. The run still ends with 0: this is a
  // warning, not a refusal.
  e2e::WriteFile(dir / "song.ust",
                 "[#VERSION]\nCharset=UTF-8\n[#SETTING]\nTempo=120\n[#0000]\nLength=480\n"
                 "Lyric=\x82\xA0\n");
  const RunResult run = RunBinary({dir / "song.ust", ""});
  EXPECT_EQ(run.status, 0);
  // The doubled backslashes expect the bytes spelled out as readable escapes in the message, not
  // written raw to the error output.
  EXPECT_EQ(run.err, "lyraskein: " + dir / "song.ust" +
                         ": the words are not utf-8 as the file says: byte 1 of \"\\x82\\xA0\" "
                         "(measure 1) starts no utf-8 character; 2 such bytes kept as they are\n");
}

// UltraStar sings a sequence to its own notes: there is no melody to name.
TEST(VocalSequences, UltraStarTakesNoMelodyFromTheCommandLine) {
  for (const std::string sequence : {"kaeru.vsq", "kaeru_vcv.ust"}) {
    SCOPED_TRACE(sequence);
    TempDir dir;
    const std::string path = e2e::Fixture("vocal/" + sequence);
    // Track 2 is the voice track that --info reports for kaeru.vsq, so the refusal is about the
    // switch itself and not about a track without notes. The output is named in the temporary
    // folder because the input is read straight from the fixtures.
    const RunResult run =
        RunBinary({path, dir / "song.txt", "--format=ultrastar", "--melody", "2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "lyraskein: " + path +
                           ": --melody: a VOCALOID or UTAU sequence is sung to its own notes; see "
                           "lyraskein --help\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "song.txt"));
  }
}

TEST(VocalSequences, AllTakesThemBesideTheOtherSongs) {
  TempDir dir;
  // The copy gets its extension in capitals, so --all has to recognise it whatever its case to
  // write kaeru.lrc.
  std::filesystem::copy_file(e2e::Fixture("vocal/kaeru.vsq"), dir / "kaeru.VSQ");
  std::filesystem::copy_file(e2e::Fixture("vocal/kaeru_vcv.ust"), dir / "kaeru_vcv.ust");
  const RunResult run = RunBinary({"--all", dir.path().string(), "--format=lrc"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(e2e::ReadFile(dir / "kaeru.lrc"), e2e::ReadFile(e2e::Fixture("golden/kaeru_vsq.lrc")));
  EXPECT_EQ(e2e::ReadFile(dir / "kaeru_vcv.lrc"),
            e2e::ReadFile(e2e::Fixture("golden/kaeru_vcv_ust.lrc")));
}

}  // namespace
