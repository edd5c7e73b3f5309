/*
 * Sends whole command lines through RunLyraskein on a FakePlatform and checks the exit status,
 * standard output, standard error and the files left behind. Most tests use FakeRun, which fills
 * the platform and then runs; tests that need another path, an old output or a forced failure
 * prepare their own platform before the call, as the run reads it only then. In these cases status
 * 1 goes with a refused request and a fixed message in the console's character set, 217 with an
 * unexpected failure, and 130 with an interrupt. The reason for a stop is an English line on
 * standard error, apart from the fixed message.
 */
#include "cli/run_control.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/stop.h"
#include "event_line.h"
#include "fake_platform.h"
#include "midi_bytes.h"
#include "reading_helpers.h"
#include "run_stop.h"

namespace lyraskein {
namespace {

// The smallest song the tests need: one lyric, ab, in measure 1 at beat 1. Its text is plain
// ASCII, so the script made from it has the same bytes whatever the console's character set.
const std::string kSong = event_lines::EventLine("00001:01:000", kKindLyric, "ab");
// What kSong becomes with no switches, CR LF line ends included. Several tests compare it whole,
// so a change to the heading, the @LOCATE lines or the blank lines at the end must be made here
// too.
const std::string kScript =
    "@WMODE(23);\r\n@LOCATE(1;1);\r\nab\r\n@LOCATE(1;3);\r\n\r\n"
    "@LOCATE(1;3);\r\n\r\n@LOCATE(1;3);\r\n\r\n";

// The fixed messages, as Shift_JIS and as UTF-8 bytes.
// 使用方法: Lyraskein  <入力タブ区切りテキストファイル>  <出力WRDファイル>  [/nohyphen]
// （"/nohyphen"は行末にハイフンを付けないオプションです）
const std::string kUsageShiftJis =
    "\x8Eg\x97p\x95\xFB\x96@: Lyraskein  <\x93\xFC\x97\xCD\x83^\x83u\x8B\xE6\x90\xD8\x82\xE8\x83"
    "e\x83L\x83X\x83g\x83t\x83@\x83"
    "C\x83\x8B>  <\x8Fo\x97\xCDWRD\x83t\x83@\x83"
    "C\x83\x8B>  "
    "[/nohyphen]\r\n"
    "\x81i\"/nohyphen\"\x82\xCD\x8Ds\x96\x96\x82\xC9\x83n\x83"
    "C\x83t\x83\x93\x82\xF0\x95t\x82"
    "\xAF\x82\xC8\x82\xA2\x83I\x83v\x83V\x83\x87\x83\x93\x82\xC5\x82\xB7\x81j\r\n";
// Must say the same as the byte string above, since tests pick one or the other by console. In the
// Shift_JIS strings a literal is closed after an escape when the next character is a hex digit,
// such as C, e, A or B: \x takes every hex digit that follows, so \x83 and C written together
// would be read as the single value 0x83C, too big for a char.
const std::string kUsageUtf8 =
    "使用方法: Lyraskein  <入力タブ区切りテキストファイル>  <出力WRDファイル>  [/nohyphen]\r\n"
    "（\"/nohyphen\"は行末にハイフンを付けないオプションです）\r\n";
// WRDファイルの書き込みでエラーが発生しました。
const std::string kWriteErrorShiftJis =
    "WRD\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xC5\x83G"
    "\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\r\n";
// The fixed message for a script that cannot be created. A write that fails later, after creation,
// ends with 217 and does not print it.
const std::string kWriteErrorUtf8 = "WRDファイルの書き込みでエラーが発生しました。\r\n";
// 入力ファイルが違うか、歌詞がないようです。
const std::string kNoLyricsShiftJis =
    "\x93\xFC\x97\xCD\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x88\xE1\x82\xA4\x82\xA9\x81"
    "A\x89\xCC"
    "\x8E\x8C\x82\xAA\x82\xC8\x82\xA2\x82\xE6\x82\xA4\x82\xC5\x82\xB7\x81"
    "B\r\n";
// Shown when the input can be read but gives nothing to convert; an input that is absent gets the
// usage lines instead.
const std::string kNoLyricsUtf8 = "入力ファイルが違うか、歌詞がないようです。\r\n";

// A run of the program on FakePlatform with "in.txt" holding `input`.
struct FakeRun {
  // The run happens inside the constructor, so every setting must arrive as an argument: changing
  // the platform afterwards affects nothing. A test that needs an old output file or a forced
  // failure therefore builds a FakePlatform itself.
  explicit FakeRun(std::vector<std::string> args, std::string input = kSong, bool utf8 = false,
                   std::size_t streamPieces = 0) {
    // The input is stored whatever the arguments say, even when they name absent.txt. That is why
    // a file count of 1 after a run means that no output was left behind.
    platform.files["in.txt"] = std::move(input);
    platform.utf8 = utf8;
    // 0 lets the program hold the input whole; another number makes the platform stream it, which
    // the last two tests rely on.
    platform.streamPieces = streamPieces;
    status = RunLyraskein(args, platform);
  }
  // Still holds the files and both output streams after the run, so a test reads its results from
  // here.
  FakePlatform platform;
  int status = -1;
};

// The reason has three forms, told apart by the loop below: an empty one demands a silent standard
// error, one ending in a line break must match exactly, and another need only occur in a line that
// starts with the program's name. An expectation that loses its final line break thus turns
// silently into the looser check.
TEST(RunLyraskein, ABadCommandLineShowsUsageAndSaysWhy) {
  // The spelling in the message depends on the mistake. A bad encoding is quoted as typed, so
  // --FROM=koi8-r keeps its capitals, while a missing value is reported under the lower-case name,
  // so --COLORS gives --colors. Repeats are found by switch and not by spelling: /nohyphen
  // followed by --no-hyphen counts as given twice, and so does --to=utf-8 followed by --to
  // shift_jis. The last case passes 21 arguments.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, ""},
      {{"absent.txt"},
       "lyraskein: absent.txt: no such file, or it is a folder; see lyraskein --help\n"},
      {{"in.txt", "out.wrd", "/nohyphen", "x"},
       "lyraskein: \"x\": not a switch; see lyraskein --help\n"},
      {{"in.txt", "out.wrd", "/ruby", "--ruby"},
       "lyraskein: \"--ruby\": given twice (each switch at most once); see lyraskein --help\n"},
      {{"in.txt", "out.wrd", "/rubi"}, "\"/rubi\": not a switch (did you mean --ruby?)"},
      {{"in.txt", "out.wrd", "--to=latin1"},
       "lyraskein: \"--to=latin1\": not an encoding for --to (one of utf-8, shift_jis, ascii); see "
       "lyraskein --help\n"},
      {{"in.txt", "out.wrd", "--FROM=koi8-r"},
       "\"--FROM=koi8-r\": not an encoding for --FROM (one of utf-8, shift_jis, cp1252, latin1)"},
      {{"in.txt", "out.wrd", "--from", "koi8-r"},
       "\"--from koi8-r\": not an encoding for --from (one of utf-8, shift_jis, cp1252, latin1)"},
      {{"in.txt", "out.wrd", "--from=ascii"}, "not an encoding for --from"},
      {{"in.txt", "out.wrd", "--from="}, "not an encoding for --from"},
      {{"in.txt", "out.wrd", "--to"},
       "lyraskein: --to: an encoding must follow it; see lyraskein --help\n"},
      {{"in.txt", "out.wrd", "--karaoke", "--COLORS"},
       "lyraskein: --colors: two colours WAITING,SUNG must follow it; see lyraskein --help\n"},
      {{"in.txt", "out.wrd", "--to=utf-8", "--to", "shift_jis"}, "\"--to shift_jis\": given twice"},
      {{"in.txt", "out.wrd", "--track=2", "--track", "2"}, "\"--track 2\": given twice"},
      {{"in.txt", "out.wrd", "--track=x"},
       "lyraskein: --track: a track number from 1 must follow it, not \"x\"; see lyraskein "
       "--help\n"},
      {{"absent.txt", "out.wrd"},
       "lyraskein: absent.txt: no such file, or it is a folder; see lyraskein --help\n"},
      {{"in.txt", "out.wrd", "-nohyphen"},
       "\"-nohyphen\": not a switch (did you mean --no-hyphen?)"},
      {{"in.txt", "out.wrd", "/NOHYPHENS"}, "\"/NOHYPHENS\": not a switch"},
      {{"in.txt", "out.wrd", "--nohyphen"}, "\"--nohyphen\": not a switch"},
      {{"in.txt", "out.wrd", "/nohyphen", "--no-hyphen"}, "\"--no-hyphen\": given twice"},
      {{"in.txt", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j",
        "k",      "l", "m", "n", "o", "p", "q", "r", "s", "t"},
       "too many arguments"},
  };
  for (const auto& [args, why] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    FakeRun run(args);
    EXPECT_EQ(run.status, 1);
    // Standard output holds the two usage lines and nothing more, whichever mistake was made; only
    // standard error tells the cases apart.
    EXPECT_EQ(run.platform.out, kUsageShiftJis);
    if (why.empty()) {
      EXPECT_EQ(run.platform.err, "");
    } else if (why.ends_with('\n')) {
      EXPECT_EQ(run.platform.err, why);
    } else {
      // Prints the whole message on failure, since a failed search alone would not show what was
      // said.
      EXPECT_NE(run.platform.err.find(why), std::string::npos) << run.platform.err;
      EXPECT_TRUE(run.platform.err.starts_with("lyraskein: ")) << run.platform.err;
    }
    EXPECT_EQ(run.platform.files.size(), 1u);
  }
}

// The slips a new user makes: each is a wrong command line (the two usage
// lines) whose one English line names the real problem and where to look,
// and none writes a file, least of all one named after the slip.
TEST(RunLyraskein, ASlipNamesTheRealProblemAndWritesNothing) {
  // Shared by the cases below, which are compared whole; it also holds the line break that ends
  // the message.
  const std::string see = "; see lyraskein --help\n";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"in.txt", "--karoke"},
       "\"--karoke\": not a switch (did you mean --karaoke?); to name a file that begins with "
       "\"-\", write ./--karoke" +
           see},
      {{"in.txt", "-karaoke"},
       "\"-karaoke\": not a switch (did you mean --karaoke?); to name a file that begins with "
       "\"-\", write ./-karaoke" +
           see},
      {{"in.txt", "-v"},
       "\"-v\": not a switch (did you mean --version?); to name a file that begins with \"-\", "
       "write ./-v" +
           see},
      {{"in.txt", "--trak=3", "/kar"},
       "\"--trak=3\": not a switch (did you mean --track?); to name a file that begins with "
       "\"-\", write ./--trak=3" +
           see},
      {{"in.txt", "-"},
       "\"-\": not a switch; to name a file that begins with \"-\", write ./-" + see},
      {{"in.txt", "out.wrd", "--karoke"},
       "\"--karoke\": not a switch (did you mean --karaoke?)" + see},
      {{"--karoke", "out.wrd"},
       "\"--karoke\": not a switch (did you mean --karaoke?); to name a file that begins with "
       "\"-\", write ./--karoke" +
           see},
      {{"--kar", "in.txt"},
       "\"--kar\": a switch where the song goes (lyraskein INPUT [OUTPUT.wrd] [SWITCH...])" + see},
      {{"--info"}, "--info takes one song (lyraskein --info SONG)" + see},
      {{"--info", "in.txt", "out.wrd"}, "--info takes one song (lyraskein --info SONG)" + see},
      {{"in.txt", "--info"}, "--info comes first (lyraskein --info SONG)" + see},
      {{"--force", "in.txt"},
       "--force goes with --all (lyraskein --all PATH... --force --jobs N)" + see},
      {{"in.txt", "out.wrd", "--force"},
       "--force goes with --all (lyraskein --all PATH... --force --jobs N)" + see},
      {{"in.txt", "--jobs", "2"},
       "--jobs goes with --all (lyraskein --all PATH... --force --jobs N)" + see},
      {{"in.txt", "--jobs=2"},
       "--jobs goes with --all (lyraskein --all PATH... --force --jobs N)" + see},
      {{"in.txt", "--verbose"},
       "--verbose goes with --all (lyraskein --all PATH... --verbose)" + see},
      {{"--all", "in.txt", "--verbose", "--verbose"},
       "\"--verbose\": given twice (each switch at most once)" + see},
      {{"in.txt", "out.wrd", "--all"},
       "--all comes first (lyraskein --all PATH... [SWITCH...])" + see},
  };
  for (const auto& [args, why] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    FakeRun run(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.platform.out, kUsageShiftJis);
    EXPECT_EQ(run.platform.err, "lyraskein: " + why);
    EXPECT_EQ(run.platform.files.size(), 1u);
    // Together with the count of 1, this shows that the one file left is the input and not one
    // named after the slip. Using count matters, because operator[] would add a missing entry.
    EXPECT_EQ(run.platform.files.count("in.txt"), 1u);
  }
}

// Anywhere on the command line, and whatever else is there: nothing is
// converted (`lyraskein song.kar --help` once wrote a file named "--help").
TEST(RunLyraskein, HelpOrVersionAnywherePrintsItAndConvertsNothing) {
  // The flag is true where the help is expected and false for the version. The cases pair the
  // request with things that would otherwise stop the run: the misspelt --karoke and the path
  // absent must not be reported. With --version --help, the version is what gets printed.
  const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
      {{"in.txt", "--help"}, true},
      {{"--help", "out.wrd"}, true},
      {{"in.txt", "out.wrd", "--kar", "-h"}, true},
      {{"in.txt", "--karoke", "--help"}, true},
      {{"--info", "in.txt", "-h"}, true},
      {{"--all", "in.txt", "--help"}, true},
      {{"in.txt", "--version"}, false},
      {{"--version", "--help"}, false},
      {{"--all", "absent", "--version"}, false},
  };
  for (const auto& [args, help] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    FakeRun run(args);
    EXPECT_EQ(run.status, 0);
    if (help) {
      // The line break in front ties the match to the start of a line, where the English half
      // begins; the Japanese half has its own usage lines.
      EXPECT_NE(run.platform.out.find("\nUsage: lyraskein INPUT OUTPUT.wrd"), std::string::npos);
    } else {
      // The macro must expand to a string literal, since the compiler joins it to its neighbours.
      // Comparing the whole text also proves that no help follows the version.
      EXPECT_EQ(run.platform.out, "lyraskein " LYRASKEIN_TEST_VERSION "\n");
    }
    EXPECT_EQ(run.platform.err, "");
    EXPECT_EQ(run.platform.files.size(), 1u);
  }
}

TEST(RunLyraskein, HelpAndVersionGoToStandardOutputWithStatus0) {
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8 console" : "Shift_JIS console");
    for (const char* option : {"--help", "-h"}) {
      FakeRun help({option}, kSong, utf8);
      EXPECT_EQ(help.status, 0);
      // The whole usage in Japanese, in the console's character set (使用方法:),
      // then in English with the description; never the two lines of a wrong
      // command line, which name the event list and /nohyphen only.
      EXPECT_TRUE(help.platform.out.starts_with(utf8 ? "使用方法:\n  lyraskein INPUT OUTPUT.wrd"
                                                     : "\x8E\x67\x97\x70\x95\xFB\x96\x40:\n  "
                                                       "lyraskein INPUT OUTPUT.wrd"))
          << help.platform.out;
      EXPECT_NE(help.platform.out.find("\nUsage: lyraskein INPUT OUTPUT.wrd"), std::string::npos);
      std::string usage = utf8 ? kUsageUtf8 : kUsageShiftJis;
      // Only the first usage line is searched for, cut before its CR, so the check does not depend
      // on how lines end. It must be taken in the console's own character set: the other one's
      // bytes would be missing from the help in any case, and the check would prove nothing.
      EXPECT_EQ(help.platform.out.find(usage.substr(0, usage.find('\r'))), std::string::npos);
      EXPECT_NE(help.platform.out.find("--no-hyphen"), std::string::npos);
      // The help must name the status that unexpected failures end with, as scripts calling the
      // program may test for it.
      EXPECT_NE(help.platform.out.find("217"), std::string::npos);
      EXPECT_EQ(help.platform.err, "");
    }
    FakeRun version({"--version"}, kSong, utf8);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.platform.out, "lyraskein " LYRASKEIN_TEST_VERSION "\n");
    EXPECT_EQ(version.platform.err, "");
  }
}

TEST(RunLyraskein, ConvertsAndPrintsNothing) {
  FakeRun run({"in.txt", "out.wrd"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.platform.files["out.wrd"], kScript);
  // The two streams are joined so that one comparison covers both: the sum is empty only if each
  // of them is.
  EXPECT_EQ(run.platform.out + run.platform.err, "");
}

TEST(RunLyraskein, OneArgumentWritesTheScriptBesideTheInput) {
  FakePlatform platform;
  platform.files["dir/song.kar"] = kSong;
  // The output name keeps the folder and swaps the extension, so dir/song.kar gives dir/song.wrd.
  EXPECT_EQ(RunLyraskein({"dir/song.kar"}, platform), 0);
  EXPECT_EQ(platform.files["dir/song.wrd"], kScript);
  EXPECT_EQ(platform.out + platform.err, "");

  // Never over the input itself.
  FakePlatform same;
  // Swapping the extension of song.wrd gives song.wrd again, so the derived output is the input.
  // The run has to stop before it opens the output, or the song would be lost.
  same.files["song.wrd"] = kSong;
  EXPECT_EQ(RunLyraskein({"song.wrd"}, same), 1);
  EXPECT_EQ(same.out, kWriteErrorShiftJis);
  EXPECT_EQ(same.err,
            "lyraskein: song.wrd: cannot create the script: it is the input file itself\n");
  EXPECT_EQ(same.files["song.wrd"], kSong);
}

TEST(RunLyraskein, AnOutputThatCannotBeCreatedIsTheWriteErrorStopWithTheReason) {
  // Both outputs are refused at creation, which is status 1 with the fixed message. The first lies
  // in a folder the platform does not have; the second would overwrite the song, hence the check
  // below that in.txt still holds it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"missing/out.wrd",
       "lyraskein: missing/out.wrd: cannot create the script: No such file or directory\n"},
      {"in.txt", "lyraskein: in.txt: cannot create the script: it is the input file itself\n"},
  };
  for (const auto& [output, why] : cases) {
    SCOPED_TRACE(output);
    FakeRun run({"in.txt", output});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.platform.out, kWriteErrorShiftJis);
    EXPECT_EQ(run.platform.err, why);
    EXPECT_EQ(run.platform.files["in.txt"], kSong);
  }
}

TEST(RunLyraskein, AWriteThatFailsPartWayEndsWith217AndKeepsTheOldScript) {
  FakePlatform platform;
  platform.files["in.txt"] = kSong;
  platform.files["out.wrd"] = "old script";
  // Must be set before the run. Creating the output still works and only the writing fails, so
  // this is an unexpected failure: 217, nothing on standard output, and the system's reason on
  // standard error.
  platform.failWrites = true;
  EXPECT_EQ(RunLyraskein({"in.txt", "out.wrd"}, platform), 217);
  EXPECT_EQ(platform.out, "");
  EXPECT_EQ(platform.err, "lyraskein: cannot write output: out.wrd: No space left on device\n");
  // The new text may take the output's name only once it is complete; writing straight into
  // out.wrd would already have destroyed the old script here.
  EXPECT_EQ(platform.files["out.wrd"], "old script");
}

TEST(RunLyraskein, AnInterruptWhileTheScriptIsWrittenKeepsTheOldScript) {
  FakePlatform platform;
  platform.files["in.txt"] = kSong;
  platform.files["out.wrd"] = "old script";
  platform.interruptAtWrite = true;
  // 130 is the shell convention for a program ended by an interrupt: 128 plus 2, the number of
  // SIGINT.
  EXPECT_EQ(RunLyraskein({"in.txt", "out.wrd"}, platform), 130);
  EXPECT_TRUE(platform.interruptsCaught);
  EXPECT_EQ(platform.files["out.wrd"], "old script");
  // Whoever interrupts a run knows why it stopped, so it ends without a message.
  EXPECT_EQ(platform.err, "");
}

TEST(RunLyraskein, ACharacterSetTheSystemCannotConvertEndsWith217AndWritesNothing) {
  // The fake system converts nothing.
  FakePlatform platform;
  platform.files["in.txt"] = kSong;
  // The switch names only the target; shift_jis in the message is the set the text is taken to be
  // in when --from is not given. The run fails even though the lyric ab would be the same in both
  // sets.
  EXPECT_EQ(RunLyraskein({"in.txt", "out.wrd", "--to=utf-8"}, platform), 217);
  EXPECT_EQ(platform.out, "");
  EXPECT_EQ(platform.err,
            "lyraskein: cannot convert: this system converts no text from shift_jis to utf-8\n");
  EXPECT_EQ(platform.files.count("out.wrd"), 0u);
}

// Two songs given as a list: the second is the output, and is kept whole.
TEST(RunLyraskein, AnOutputThatIsASongIsRefusedAndKept) {
  // The same song in two wrappings, a bare MIDI file and one inside a RIFF container, since either
  // may be named as the output by mistake.
  const std::string midi = midi_bytes::Song({midi_bytes::Lyric(0, "la")});
  const std::string rmid = midi_bytes::Rmid({midi_bytes::RiffChunk("data", midi)});
  for (const std::string& song : {midi, rmid}) {
    // The first four bytes, MThd or RIFF, are enough to tell which of the two failed.
    SCOPED_TRACE(song.substr(0, 4));
    FakePlatform platform;
    platform.files["in.txt"] = kSong;
    platform.files["two.kar"] = song;
    EXPECT_EQ(RunLyraskein({"in.txt", "two.kar"}, platform), 1);
    EXPECT_EQ(platform.out, kWriteErrorShiftJis);
    EXPECT_EQ(platform.err,
              "lyraskein: two.kar: cannot create the script: it is a song (a MIDI or karaoke "
              "file), not a script\n");
    EXPECT_EQ(platform.files["two.kar"], song);
  }
  // A script, or anything else that is no song, is replaced as ever.
  for (const std::string& old :
       {std::string("@WMODE(23);\r\n"), std::string("MThX"), std::string()}) {
    SCOPED_TRACE(old);
    FakePlatform platform;
    platform.files["in.txt"] = kSong;
    // MThX shares three of the four bytes of the MIDI tag MThd, so a check that compared fewer
    // bytes would wrongly refuse to replace it. The file with no content covers a check that
    // expects four bytes to be there.
    platform.files["two.kar"] = old;
    EXPECT_EQ(RunLyraskein({"in.txt", "two.kar"}, platform), 0);
    EXPECT_EQ(platform.files["two.kar"], kScript);
  }
}

TEST(RunLyraskein, FixedMessagesFollowTheConsolesCharacterSet) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string shiftJis;
    std::string utf8;
  };
  // One case for each fixed message, with both of its encodings, so that the loop can run it on
  // either console.
  const std::vector<Case> cases = {
      {"usage", {"in.txt", "out.wrd", "x"}, kSong, kUsageShiftJis, kUsageUtf8},
      {"no lyrics", {"in.txt", "out.wrd"}, "", kNoLyricsShiftJis, kNoLyricsUtf8},
      {"write error", {"in.txt", "missing/out.wrd"}, kSong, kWriteErrorShiftJis, kWriteErrorUtf8},
  };
  for (const Case& c : cases) {
    for (bool utf8 : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (utf8 ? ", UTF-8" : ", Shift_JIS"));
      FakeRun run(c.args, c.input, utf8);
      EXPECT_EQ(run.status, 1);
      // Only standard output is compared, because the reason on standard error is English and does
      // not change with the console.
      EXPECT_EQ(run.platform.out, utf8 ? c.utf8 : c.shiftJis);
    }
  }
}

TEST(RunLyraskein, WhenTheScriptGoesToStandardOutputEveryMessageGoesToStandardError) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string message;  // must end standard error
    int status;
  };
  // The first three cases end with a fixed message, which would go to standard output if the
  // script did not. The bad number has no fixed message, so its own report comes last, with status
  // 217.
  const std::vector<Case> cases = {
      {"no lyrics", {"in.txt", ""}, "", kNoLyricsShiftJis, 1},
      {"missing input", {"absent.txt", ""}, kSong, kUsageShiftJis, 1},
      {"bad switch", {"in.txt", "", "/x"}, kSong, kUsageShiftJis, 1},
      {"bad number",
       {"in.txt", ""},
       event_lines::EventLine("0000x:01:000", kKindLyric, "a"),
       "\"0000x\" is an invalid integer\n",
       217},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRun run(c.args, c.input);
    EXPECT_EQ(run.status, c.status);
    // Whoever reads the script from standard output must not find a message mixed into it, even
    // when the run fails.
    EXPECT_EQ(run.platform.out, "");
    EXPECT_TRUE(run.platform.err.starts_with("lyraskein: ")) << run.platform.err;
    // With the check before it, this fixes the order on standard error: the line with the reason
    // first, the fixed message last.
    EXPECT_TRUE(run.platform.err.ends_with(c.message)) << run.platform.err;
  }
}

TEST(RunLyraskein, NothingToConvertNamesTheInput) {
  FakeRun run({"in.txt", "out.wrd"}, "no events\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.platform.out, kNoLyricsShiftJis);
  // The input is named because the fixed message does not say which file had no lyrics.
  EXPECT_EQ(run.platform.err,
            "lyraskein: in.txt: nothing to convert: no lyric, text or time-signature event\n");
}

TEST(RunLyraskein, AnUnexpectedFailureNamesTheInputsLine) {
  // The rest of an event line after its position, so that each case spells out only the measure
  // and beat it spoils.
  const std::string lyric = "\t" + std::string(kKindLyric) + "\t\ta";
  const std::string signature = "\t" + std::string(kKindTimeSignature) + "\t\t";
  struct Case {
    const char* name;
    std::string input;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"measure, CR LF lines",
       "head\r\n1\t1\t--\t00001:01:000" + lyric + "\r\n1\t1\t--\t0000x:01:000" + lyric + "\r\n",
       "in.txt:3: invalid number: \"0000x\" is an invalid integer"},
      {"beat, LF lines", "head\n\n1\t1\t--\t00001:0x:000" + lyric + "\n",
       "in.txt:3: invalid number: \"0x\" is an invalid integer"},
      {"measure, lone CR lines", "head\r1\t1\t--\t0000x:01:000" + lyric + "\r",
       "in.txt:2: invalid number: \"0000x\" is an invalid integer"},
      {"zero denominator",
       "1\t1\t--\t00001:01:000" + lyric + "\r\n1\t1\t--\t00002:01:000" + signature + "3/0 24 8\r\n",
       "in.txt:2: division by zero: Division by zero"},
      {"numerator",
       "1\t1\t--\t00001:01:000" + signature + "3 /4 24 8\r\n" + "1\t1\t--\t00001:01:000" + lyric +
           "\r\n",
       "in.txt:1: invalid number: \"3 \" is an invalid integer"},
  };
  // A streamed list holds no line to point at: the report must still name it.
  for (const std::size_t streamPieces : {0, 5}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (streamPieces != 0 ? ", streamed" : ""));
      // The expected report is the same for both ways of reading, line number included, so a
      // streamed list has to find its line by other means than the held text.
      FakeRun run({"in.txt", "out.wrd"}, c.input, false, streamPieces);
      EXPECT_EQ(run.status, 217);
      EXPECT_EQ(run.platform.out, "");
      EXPECT_EQ(run.platform.err, "lyraskein: " + c.report + "\n");
      EXPECT_EQ(run.platform.files.count("out.wrd"), 0u);  // never committed
    }
  }
}

TEST(RunLyraskein, AStreamedInputGivesTheScriptOfTheInputHeldWhole) {
  const std::string lyric = "\t" + std::string(kKindLyric) + "\t\t";
  const std::string signature = "\t" + std::string(kKindTimeSignature) + "\t\t";
  // The signature changes from 3/4 to 6/8 between lyrics, so a streamed run must carry the current
  // measure length across pieces to place the last one correctly.
  const std::string list = "1\t1\t--\t00001:01:000" + signature + "3/4 24 8\r\n" +
                           "1\t1\t--\t00001:01:000" + lyric + "/ka\r\n" + "1\t1\t--\t00002:03:000" +
                           lyric + "ra\r\n" + "1\t1\t--\t00003:01:000" + signature +
                           "6/8 24 8\r\n" + "1\t1\t--\t00004:02:000" + lyric + "\\su\r\n";
  namespace mb = midi_bytes;
  const std::string midi =
      mb::Song({mb::TimeSig(0, 3, 2) + mb::Lyric(0, "ka") + mb::Lyric(480, "ra")});
  // The first pair spells out its type because the loop takes the element type from it; the plain
  // braces of the second have none of their own.
  for (const auto& [name, input] :
       {std::pair<std::string, std::string>{"event list", list}, {"MIDI file", midi}}) {
    SCOPED_TRACE(name);
    const FakeRun whole({"in.txt", "out.wrd", "/kar"}, input);
    const FakeRun streamed({"in.txt", "out.wrd", "/kar"}, input, false, 3);
    // Stops the test here if the reference run failed, since there would then be no script to
    // compare with. The runs are const, so the files are read with at, which throws for a missing
    // name instead of adding an empty entry.
    ASSERT_EQ(whole.status, 0);
    EXPECT_EQ(streamed.status, 0);
    EXPECT_EQ(streamed.platform.files.at("out.wrd"), whole.platform.files.at("out.wrd"));
    EXPECT_EQ(streamed.platform.out + streamed.platform.err, "");
  }
}

}  // namespace
}  // namespace lyraskein
