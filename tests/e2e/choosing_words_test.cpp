// Choosing the words of a MIDI file with --track, and what --info tells of
// a song, on the real binary: a bundled song with two word tracks
// (fixtures/tracks/two_word_tracks.mid: lyric events in track 2, twelve
// syllables again in capitals as text events in track 5).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "midi_bytes.h"

namespace {

namespace fs = std::filesystem;
using e2e::RunBinary;
using e2e::RunResult;
using e2e::TempDir;

// 使用方法: ... (the two usage lines, Shift_JIS)
const std::string kUsageStart = "\x8E\x67\x97\x70\x95\xFB\x96\x40\x3A\x20\x4C\x79\x72\x61";

// Passed straight to the binary where the script comes back on standard output. Tests that look
// for a file beside the song, or check that none appears, work on a copy in a TempDir.
std::string TwoWordTracks() { return e2e::Fixture("tracks/two_word_tracks.mid"); }

// The script's text lines that are not empty, in order, line ends taken off.
std::vector<std::string> Words(const std::string& script) {
  std::vector<std::string> words;
  std::size_t start = 0;
  // The line end is found in the condition, so the step can pass both its bytes (end + 2). What
  // follows the last CR LF is dropped, and a script without one gives an empty list.
  for (std::size_t end; (end = script.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = script.substr(start, end - start);
    // A command is told by its first byte, so a word that itself began with "@" would be left out.
    // Blanks at a line's end stay: "@LOCATE(1;1);\r\nLeise \r\n" gives the one entry "Leise ", and
    // a ";" that joins two lines would stay as well.
    if (!line.empty() && line[0] != '@') words.push_back(line);
  }
  return words;
}

TEST(ChoosingWords, TrackTakesTheWordsOfThatTrackInsteadOfTheOneWithTheMostSyllables) {
  TempDir dir;
  RunResult chosen = RunBinary({TwoWordTracks(), "", "--plain"});
  RunResult track2 = RunBinary({TwoWordTracks(), "", "--plain", "--track", "2"});
  RunResult track5 = RunBinary({TwoWordTracks(), "", "--plain", "--track", "5"});
  // Pointers, so that the three results are checked in place and not copied into the list.
  for (const RunResult* run : {&chosen, &track2, &track5}) {
    EXPECT_EQ(run->status, 0) << run->err;
    EXPECT_EQ(run->err, "");
  }
  // Naming the track the program takes by itself must change nothing. Whole scripts are compared,
  // so the position and mode lines count as much as the words.
  EXPECT_EQ(track2.out, chosen.out);
  const std::vector<std::string> lyrics = Words(chosen.out);
  // An ASSERT, since begin() + 3 below would run past the end of a shorter list. Twelve also tells
  // this script from track 5's, which has eight text lines.
  ASSERT_GE(lyrics.size(), 12u);
  // The blanks are part of the texts: "Leise " ends a word, "fle" goes on in "hen ". The expected
  // list has parentheses of its own because the macro would otherwise split it at the commas
  // inside its braces.
  EXPECT_EQ(std::vector<std::string>(lyrics.begin(), lyrics.begin() + 3),
            (std::vector<std::string>{"Leise ", "fle", "hen "}));
  // Twelve syllables ("LE", "I", "SE " on one beat), the song's first lines.
  EXPECT_EQ(Words(track5.out), (std::vector<std::string>{"LEISE ", "FLE", "HEN ", "MEINE ", "LIE",
                                                         "DER ", "DURCH ", "DIE "}));

  // In the output's place, as every switch: the script goes beside the song.
  fs::copy_file(TwoWordTracks(), dir / "song.mid");
  // "--track" stands where an output name could, so it must be read as a switch and still take its
  // "5"; the script's name then comes from the song's, with .wrd for .mid.
  RunResult beside = RunBinary({dir / "song.mid", "--track", "5", "--plain"});
  EXPECT_EQ(beside.status, 0) << beside.err;
  // Both sides were read back in binary mode, so a difference in line ends fails here too.
  EXPECT_EQ(e2e::ReadFile(dir / "song.wrd"), track5.out);
}

// A refused --track must leave four traces: status 1, the usage on standard output, one message on
// standard error, and no output file.
TEST(ChoosingWords, ATrackThatIsNotThereOrHasNoWordsIsAWrongCommandLine) {
  TempDir dir;
  fs::copy_file(TwoWordTracks(), dir / "song.mid");
  fs::copy_file(e2e::Fixture("songs/twinkle.txt"), dir / "list.txt");
  struct Case {
    std::vector<std::string> args;
    // The middle of the message: the loop puts "lyraskein: " before it and the pointer to --help
    // after it.
    std::string err;
  };
  // Four kinds of refusal: a number past the song's 5 tracks (6), a track that holds no words (3),
  // a value that is no whole number from 1 ("0", "2x", or nothing at all), and a song that has no
  // tracks. Where the song is at fault the message starts with its path, else with the switch.
  // TempDir's "/" binds tighter than "+" and gives a string, so the text is joined to the finished
  // path.
  const std::vector<Case> cases = {
      {{dir / "song.mid", dir / "out.wrd", "--track", "6"},
       dir / "song.mid" + ": --track 6: the file has 5 tracks"},
      {{dir / "song.mid", dir / "out.wrd", "--track", "3"},
       dir / "song.mid" + ": --track 3: the track has no words in lyric or text events"},
      {{dir / "song.mid", dir / "out.wrd", "--track", "0"},
       "--track: a track number from 1 must follow it, not \"0\""},
      {{dir / "song.mid", dir / "out.wrd", "--track", "2x"},
       "--track: a track number from 1 must follow it, not \"2x\""},
      {{dir / "song.mid", dir / "out.wrd", "--track"},
       "--track: a track number from 1 must follow it"},
      {{dir / "list.txt", dir / "out.wrd", "--track", "1"},
       dir / "list.txt" +
           ": --track 1: an event list has no tracks to choose from (its words are its lyric "
           "events, or else its text events)"},
  };
  for (const Case& c : cases) {
    // The checks below are the same for all the cases; the trace tells which arguments a failure
    // belongs to.
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult run = RunBinary(c.args);
    EXPECT_EQ(run.status, 1);
    // RunBinary's default locale is "C", so the usage comes in the Shift_JIS bytes kUsageStart
    // holds. Its start is enough here: a change further down in the usage does not fail this test.
    EXPECT_TRUE(run.out.starts_with(kUsageStart)) << run.out;
    EXPECT_EQ(run.err, "lyraskein: " + c.err + "; see lyraskein --help\n");
    // The cases share one directory and nothing is removed between them, so a file left by one
    // case fails this check in the later ones too.
    EXPECT_FALSE(fs::exists(dir / "out.wrd"));
  }
}

TEST(Info, TellsAMidiFilesTracksAndWhichWordsItTakesAndWritesNothing) {
  TempDir dir;
  fs::copy_file(TwoWordTracks(), dir / "song.mid");
  RunResult run = RunBinary({"--info", dir / "song.mid"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The whole report is compared, spacing included. Its parts must agree: "*" marks the track the
  // words line names, and the 161 lyric events of that row are the 161 syllables of the melody
  // line. A track without words has a blank set column, and a row with no name either ends right
  // after its counts.
  EXPECT_EQ(run.out, dir / "song.mid" +
                         ": a MIDI file, format 1, 480 ticks per quarter note, 5 tracks\n"
                         "length: 83 measures\n"
                         "meters: 3/4 from measure 1\n"
                         "words:  track 2, lyric events (--track N takes another)\n"
                         "set:    utf-8, as the words look (--from names another)\n"
                         "marks:  none\n"
                         "readings: none\n"
                         "count-ins: 3 marks before 5:1, 3 marks before 11:1, 3 marks before 17:1, "
                         "3 marks before 37:1, 3 marks before 43:1, 3 marks before 49:1, 3 marks "
                         "before 69:1\n"
                         "melody: track 2, channel 1 (UltraStar; --melody N[:C] takes another), "
                         "161 of 161 syllables on its notes, not moved\n"
                         "\n"
                         "  track  lyric   text  set        name\n"
                         "      1      0      0\n"
                         "*     2    161      0  utf-8      Melody\n"
                         "      3      0      0             Piano1\n"
                         "      4      0      0             Piano2\n"
                         "      5      0     12  ascii      Words (text)\n");
  // The one entry is the song copied above. RunBinary keeps its captured streams in another
  // directory, so they do not count here.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Info, TellsAKaraokeFilesTitleAndASongWithoutWords) {
  RunResult karaoke = RunBinary({"--info", e2e::Fixture("songs/twinkle.kar")});
  EXPECT_EQ(karaoke.status, 0);
  // Words and melody are chosen apart: "*" stands at track 1, whose 84 text events are the
  // syllables, while the notes come from track 6. The set line and the set column may differ too,
  // cp1252 for the song and ascii for the track.
  EXPECT_EQ(karaoke.out, e2e::Fixture("songs/twinkle.kar") +
                             ": a MIDI file, format 1, 192 ticks per quarter note, 6 tracks\n"
                             "title:  Twinkle, Twinkle, Little Star\n"
                             "length: 53 measures\n"
                             "meters: 4/4 from measure 1\n"
                             "words:  track 1, text events (--track N takes another)\n"
                             "set:    cp1252, as the words look (--from names another)\n"
                             "marks:  2 line marks at a syllable's end\n"
                             "readings: none\n"
                             "count-ins: 4 marks before 3:1\n"
                             "melody: track 6, channel 16 (UltraStar; --melody N[:C] takes "
                             "another), 84 of 84 syllables on its notes, moved 2 octaves down "
                             "into C3 to B4\n"
                             "\n"
                             "  track  lyric   text  set        name\n"
                             "*     1      0     84  ascii      twinkle\n"
                             "      2      0      0             Drum\n"
                             "      3      0      0             Chord\n"
                             "      4      0      0             Arpeggio\n"
                             "      5      0      0             Bass\n"
                             "      6      0      0             Solo\n");
  // Converted, it is the no-lyrics stop; described, it is what it is.
  RunResult none = RunBinary({"--info", e2e::Fixture("songs/test.mid")});
  EXPECT_EQ(none.status, 0);
  // Without words the report leaves out the lines that describe them, from the set to the melody,
  // and no row has a "*". The count of one also takes the singular, "1 track".
  EXPECT_EQ(none.out, e2e::Fixture("songs/test.mid") +
                          ": a MIDI file, format 0, 120 ticks per quarter note, 1 track\n"
                          "length: 2 measures\n"
                          "meters: 3/4 from measure 1\n"
                          "words:  none; no track holds a lyric or text event with a word\n"
                          "\n"
                          "  track  lyric   text  set        name\n"
                          "      1      0      0\n");
}

// An XF file's words are in its karaoke chunk, not in a track: --info
// tells what the conversion takes, in the set its cue names.
TEST(Info, TellsAnXfFilesWordsAndTheirSetAsTheConversionTakesThem) {
  const std::string song = e2e::Fixture("xf/sakura_xf.mid");
  RunResult run = RunBinary({"--info", song});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // No row has a "*" and both tracks count 0 events, since the words come from the chunk. The
  // title is expected in Shift_JIS bytes because the run has the default locale "C".
  EXPECT_EQ(run.out, song +
                         ": a MIDI file, format 1, 480 ticks per quarter note, 2 tracks\n"
                         "title:  \x82\xB3\x82\xAD\x82\xE7 \x82\xB3\x82\xAD\x82\xE7\n"
                         "length: 16 measures\n"
                         "meters: 4/4 from measure 1\n"
                         "words:  the XF karaoke chunk (--track N takes a track's instead)\n"
                         "set:    shift_jis, as the XF karaoke chunk's $Lyrc cue names it\n"
                         "marks:  none\n"
                         "readings: 7 (above their kanji in the karaoke display; --no-ruby hides "
                         "them)\n"
                         "count-ins: 4 marks before 2:1\n"
                         "melody: track 2, channel 1 (UltraStar; --melody N[:C] takes another), "
                         "41 of 41 syllables on its notes, not moved\n"
                         "\n"
                         "  track  lyric   text  set        name\n"
                         "      1      0      0\n"
                         "      2      0      0\n");
}

// The title a karaoke script shows: its rows from row 1 down to the blank
// row under them, joined by the blank each row was broken at.
std::string DisplayTitle(const std::string& script) {
  std::string title;
  // The row the cursor was last put on; 0 until the first position line, and text before that line
  // is not taken for a title.
  int row = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = script.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = script.substr(start, end - start);
    if (line.starts_with("@LOCATE(")) {
      // The 8 bytes of "@LOCATE(" are skipped and stoi stops at the ";", so "@LOCATE(2;30);" gives
      // row 2 and the column is ignored.
      const int next = std::stoi(line.substr(8));
      // Title rows stand directly below one another, starting at row 1. Any other move, past the
      // blank row or back to the same row, ends the title; a script that starts lower down gives
      // an empty one.
      if (next != row + 1) break;
      row = next;
    } else if (!line.empty() && line[0] != '@' && row != 0) {
      // "One;" on row 1 and "Two;" on row 2 give "One Two". The last byte is cut off unseen, so
      // this relies on title lines ending in ";". A title broken between two wide characters would
      // gain a blank here; the songs below do not have such a break.
      title += (title.empty() ? "" : " ") + line.substr(0, line.size() - 1);  // without its ";"
    }
  }
  return title;
}

TEST(Info, NamesTheSongAsTheKaraokeDisplaysTitleDoes) {
  struct Case {
    std::string song;
    std::string title;
  };
  // The first title is 85 columns wide, more than the 79 a row holds. TitleRows breaks it at the
  // last blank that fits, which leaves 73 columns up to "Castro" on row 1 and "(1837-1885)" on row
  // 2, so this case also tests the joining in DisplayTitle.
  const Case cases[] = {
      // Three @T texts; the first alone is not the title.
      {"songs/Negra_Sombra.kar",
       "Negra Sombra - Music: Xoan Montes (1840-1899) - Lyrics: Rosalia de Castro (1837-1885)"},
      // Its XF names (さくら さくら, Shift_JIS); no track holds a word.
      {"xf/sakura_xf.mid", "\x82\xB3\x82\xAD\x82\xE7 \x82\xB3\x82\xAD\x82\xE7"},
      {"songs/twinkle.kar", "Twinkle, Twinkle, Little Star"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.song);
    const std::string song = e2e::Fixture(c.song);
    const RunResult info = RunBinary({"--info", song});
    // Without --plain the binary writes the karaoke display, the script that has title rows.
    const RunResult script = RunBinary({song, ""});
    ASSERT_EQ(info.status, 0);
    ASSERT_EQ(script.status, 0);
    const std::size_t line = info.out.find("\ntitle:  ");
    // Must stop the test: npos + 9 wraps around to 8, and the title would be read from the middle
    // of the first line.
    ASSERT_NE(line, std::string::npos) << info.out;
    // 9 is the length of the label searched for: the line end, "title:" and two blanks. The line
    // end in it keeps a "title:" inside another line from matching.
    const std::size_t from = line + 9;
    EXPECT_EQ(info.out.substr(from, info.out.find('\n', from) - from), c.title);
    EXPECT_EQ(DisplayTitle(script.out), c.title);
  }
}

// What a console in UTF-8 shows, and what one in Shift_JIS does: a Windows
// console (and a pipe from the program) is in its code page, 932 under the
// tests, whatever the locale; elsewhere the locale C.UTF-8 asks for UTF-8.
std::string InConsoleSet(std::string_view utf8, std::string_view shiftJis) {
#ifdef _WIN32
  // Each platform uses one of the two parameters; the cast keeps the compiler from warning about
  // the other.
  static_cast<void>(utf8);
  return std::string(shiftJis);
#else
  static_cast<void>(shiftJis);
  return std::string(utf8);
#endif
}

// A song's own texts in the terminal's set, as every message is: an XF
// file's Shift_JIS title, and a karaoke file's CP1252 title and track names,
// one with a byte CP1252 has no character for.
TEST(Info, ShowsTheSongsOwnTextsInTheTerminalsSet) {
  const std::string xf = e2e::Fixture("xf/sakura_xf.mid");
  // The locale is the last parameter, so the input and the binary before it have to be given too,
  // here with their default values.
  const RunResult sakura = RunBinary({"--info", xf}, "", LYRASKEIN_BINARY, "C.UTF-8");
  EXPECT_EQ(sakura.status, 0);
  EXPECT_EQ(sakura.err, "");
  // Of all the lines the title alone depends on the console. The set line still says shift_jis,
  // for it names the set of the song's words and not the terminal's.
  EXPECT_EQ(sakura.out,
            xf +
                ": a MIDI file, format 1, 480 ticks per quarter note, 2 tracks\n"
                "title:  " +
                InConsoleSet("さくら さくら", "\x82\xB3\x82\xAD\x82\xE7 \x82\xB3\x82\xAD\x82\xE7") +
                "\n"
                "length: 16 measures\n"
                "meters: 4/4 from measure 1\n"
                "words:  the XF karaoke chunk (--track N takes a track's instead)\n"
                "set:    shift_jis, as the XF karaoke chunk's $Lyrc cue names it\n"
                "marks:  none\n"
                "readings: 7 (above their kanji in the karaoke display; --no-ruby "
                "hides them)\n"
                "count-ins: 4 marks before 2:1\n"
                "melody: track 2, channel 1 (UltraStar; --melody N[:C] takes "
                "another), 41 of 41 syllables on its notes, not moved\n"
                "\n"
                "  track  lyric   text  set        name\n"
                "      1      0      0\n"
                "      2      0      0\n");

  // The title below is split after \xE4 because a hex escape takes all the hex digits that follow
  // it, and the "c" of "chen" is one. The other names need no split: "n" and "s" are not hex
  // digits.
  TempDir dir;
  using namespace midi_bytes;
  // "Flächen – Lied"; "Stimme" and a byte of no character; "Bässe".
  e2e::WriteFile(dir / "song.kar",
                 Song({Meta(0, 3,
                            "Fl\xE4"
                            "chen \x96 Lied") +
                           TimeSig(0, 4, 2),
                       Meta(0, 3, "Stimme \x81") + Lyric(0, "Gr\xFC\xDF ") + Lyric(480, "Gott ") +
                           Lyric(480, "\xE4ndert ") + Lyric(480, "nie"),
                       Meta(0, 3, "B\xE4sse")}));
  const RunResult song = RunBinary({"--info", dir / "song.kar"}, "", LYRASKEIN_BINARY, "C.UTF-8");
  EXPECT_EQ(song.status, 0);
  EXPECT_EQ(song.err, "");
  // The first track's name serves as the title, so it is shown twice. In UTF-8 the byte E4 becomes
  // "ä" and 96 the dash, while 81, which CP1252 leaves without a character, is spelled out as \x81
  // on either console.
  EXPECT_EQ(song.out, dir / "song.kar" +
                          ": a MIDI file, format 1, 480 ticks per quarter note, 3 tracks\n"
                          "title:  " +
                          InConsoleSet("Flächen – Lied", "Fl\\xE4chen \\x96 Lied") +
                          "\n"
                          "length: 1 measure\n"
                          "meters: 4/4 from measure 1\n"
                          "words:  track 2, lyric events (--track N takes another)\n"
                          "set:    cp1252, as the words look (--from names another)\n"
                          "marks:  none\n"
                          "readings: none\n"
                          "count-ins: none\n"
                          "melody: none: nothing to sing to: no track plays a note (the drum "
                          "channel, 10, aside)\n"
                          "\n"
                          "  track  lyric   text  set        name\n"
                          "      1      0      0             " +
                          InConsoleSet("Flächen – Lied", "Fl\\xE4chen \\x96 Lied") +
                          "\n"
                          "*     2      4      0  cp1252     Stimme \\x81\n"
                          "      3      0      0             " +
                          InConsoleSet("Bässe", "B\\xE4sse") + "\n");
  // A console in Shift_JIS has none of them: their bytes are spelled out.
  const RunResult shiftJis = RunBinary({"--info", dir / "song.kar"});
  // This run has the default locale again. The line ends around the title make the match cover its
  // whole line, so nothing may stand before or after the spelled-out bytes.
  EXPECT_NE(shiftJis.out.find("\ntitle:  Fl\\xE4"
                              "chen \\x96 Lied\n"),
            std::string::npos)
      << shiftJis.out;
}

TEST(Info, TellsAnEventListsCounts) {
  RunResult run = RunBinary({"--info", e2e::Fixture("songs/Schubert_Standchen.txt")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // An event list has a report of its own shape: counts by kind of event, and no set, melody or
  // table of tracks.
  EXPECT_EQ(run.out, e2e::Fixture("songs/Schubert_Standchen.txt") +
                         ": an event list\n"
                         "lyric events:    162\n"
                         "text events:     0\n"
                         "time signatures: 1\n"
                         "words from:      lyric events\n"
                         "length:          76 measures\n");
}

TEST(Info, OfAMissingSongIsAWrongCommandLine) {
  TempDir dir;
  // Nothing has created this file: the TempDir is new and empty.
  RunResult run = RunBinary({"--info", dir / "missing.mid"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.starts_with(kUsageStart)) << run.out;
  // One message covers a missing file and a folder, and it ends with the same pointer to --help as
  // a wrong --track does.
  EXPECT_EQ(run.err, "lyraskein: " + dir / "missing.mid" +
                         ": no such file, or it is a folder; see lyraskein --help\n");
}

}  // namespace
