// The command line and the console messages, on the real binary: exact bytes
// on standard output and error, in the C locale and in a UTF-8 one, exit
// statuses, and which files a run leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "event_lines.h"

namespace {

using e2e::Beat;
using e2e::EmptyBeats;
using e2e::Lyric;
using e2e::Mode;
using e2e::RunBinary;
using e2e::RunResult;
using e2e::Signature;
using e2e::TempDir;

// The expected console texts, Shift_JIS as `iconv -t CP932` gives them.

// 使用方法: Lyraskein  <入力タブ区切りテキストファイル>  <出力WRDファイル>  [/nohyphen]
// （"/nohyphen"は行末にハイフンを付けないオプションです）
const std::string kUsage =
    "\x8E\x67\x97\x70\x95\xFB\x96\x40\x3A\x20\x4C\x79\x72\x61\x73\x6B"
    "\x65\x69\x6E\x20\x20\x3C\x93\xFC\x97\xCD\x83\x5E\x83\x75\x8B\xE6"
    "\x90\xD8\x82\xE8\x83\x65\x83\x4C\x83\x58\x83\x67\x83\x74\x83\x40"
    "\x83\x43\x83\x8B\x3E\x20\x20\x3C\x8F\x6F\x97\xCD\x57\x52\x44\x83"
    "\x74\x83\x40\x83\x43\x83\x8B\x3E\x20\x20\x5B\x2F\x6E\x6F\x68\x79"
    "\x70\x68\x65\x6E\x5D\x0D\x0A"
    "\x81\x69\x22\x2F\x6E\x6F\x68\x79\x70\x68\x65\x6E\x22\x82\xCD\x8D"
    "\x73\x96\x96\x82\xC9\x83\x6E\x83\x43\x83\x74\x83\x93\x82\xF0\x95"
    "\x74\x82\xAF\x82\xC8\x82\xA2\x83\x49\x83\x76\x83\x56\x83\x87\x83"
    "\x93\x82\xC5\x82\xB7\x81\x6A\x0D\x0A";

using e2e::kWriteError;

// 入力ファイルが違うか、歌詞がないようです。
const std::string kNoLyrics =
    "\x93\xFC\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x88\xE1"
    "\x82\xA4\x82\xA9\x81\x41\x89\xCC\x8E\x8C\x82\xAA\x82\xC8\x82\xA2"
    "\x82\xE6\x82\xA4\x82\xC5\x82\xB7\x81\x42\x0D\x0A";

// A one-measure song and its script.
const std::string kSong = Signature(1, "4/4 24 8") + Lyric(1, 1, "a");
// Has to change together with kSong: the standard-output test and the pipe test compare a whole
// run with it byte for byte.
const std::string kSongScript = Mode(23) + Beat(1, 1, "a") + EmptyBeats(3, 1, 2);

// A song whose second text crosses the wrap limit (78 minus the 29 bytes of
// the widest first beat) before a text that starts with a letter: hyphenated
// unless the switch is given.
const std::string kLongWord = "Supercalifragilisticexpialido";  // 29 bytes
// The limit is 78 - 29 = 49 bytes. The first word ends at byte 29, below it; the second ends at
// 58, above it, so the break comes after the second word and "cious" opens the next row.
const std::string kHyphenSong =
    Lyric(1, 1, kLongWord) + Lyric(1, 2, kLongWord) + Lyric(1, 3, "cious");
// The positions follow from the text lengths: a 29-byte word at column 1 puts the next at column
// 30, and after the break the 5 bytes of "cious" at column 1 put the closing beat at column 6. The
// hyphen is added to the end of the second word and moves no position.
std::string HyphenSongScript(bool hyphen) {
  return Mode(23) + Beat(1, 1, kLongWord) + Beat(1, 30, kLongWord + (hyphen ? "-" : "")) +
         Beat(2, 1, "cious") + Beat(2, 6);
}

// The same messages as UTF-8, for a console whose locale says UTF-8.
const std::string kUsageUtf8 =
    "使用方法: Lyraskein  <入力タブ区切りテキストファイル>  <出力WRDファイル>  [/nohyphen]\r\n"
    "（\"/nohyphen\"は行末にハイフンを付けないオプションです）\r\n";
// Must stay the same sentence as kWriteError, since the locale test expects one or the other for
// the same failure. These literals are typed as characters, not escapes, so they hold the expected
// bytes only if the compiler reads and stores them as UTF-8.
const std::string kWriteErrorUtf8 = "WRDファイルの書き込みでエラーが発生しました。\r\n";
const std::string kNoLyricsUtf8 = "入力ファイルが違うか、歌詞がないようです。\r\n";

// Covers no arguments at all, and lists with one argument too many or a switch given twice. "/kar"
// with "--kar" counts as a repetition, because both spell the same switch.
TEST(CommandLine, WrongArgumentCountShowsUsage) {
  TempDir dir;
  e2e::WriteFile(dir / "in.txt", kSong);
  const std::vector<std::vector<std::string>> cases = {
      {},
      {dir / "in.txt", dir / "out.wrd", "/nohyphen", "/nohyphen"},
      {dir / "in.txt", dir / "out.wrd", "/kar", "--kar"},
      {dir / "in.txt", dir / "out.wrd", "/nohyphen", ""},
      {dir / "in.txt", dir / "out.wrd", "/nohyphen", "/kar", "/nohyphen"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    RunResult run = RunBinary(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, kUsage);
    // Alone, the usage says it all; otherwise one line says what was wrong.
    if (args.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_TRUE(run.err.starts_with("lyraskein: ")) << run.err;
      // The first line feed must also be the last byte, which means exactly one line. For an empty
      // text both sides would be the same huge value (npos), so the starts_with check above is
      // what rules out silence.
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
    // The cases share one folder, so a script written by an earlier case would make the later ones
    // fail here too.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wrd"));
  }
}

// A folder and a missing path get the same report, and neither leaves an output file although the
// output path itself is usable.
TEST(CommandLine, InputThatIsNoExistingFileShowsUsage) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  for (const std::string& input : {dir / "folder", dir / "missing.txt"}) {
    SCOPED_TRACE(input);
    RunResult run = RunBinary({input, dir / "out.wrd"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, kUsage);
    EXPECT_EQ(run.err,
              "lyraskein: " + input + ": no such file, or it is a folder; see lyraskein --help\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wrd"));
  }
}

// The song breaks a row after a word, so each run shows in its script whether the hyphen switch
// was taken. A switch that was accepted but ignored would fail the comparison, not just one that
// was refused.
TEST(CommandLine, SwitchesAreTakenInAnyLetterCaseAndOrderAndAnEmptyThirdArgumentAsNone) {
  struct Case {
    std::vector<std::string> extra;
    bool hyphen;
  };
  // An empty list leaves the third argument out, while {""} passes one that is present but empty;
  // both must give the hyphenated script. Pairs appear in both orders and mix the slash and dash
  // spellings.
  const std::vector<Case> cases = {
      {{}, true},
      {{""}, true},
      {{"/nohyphen"}, false},
      {{"/NoHyphen"}, false},
      {{"/NOHYPHEN"}, false},
      // A song without line marks looks the same in its own layout.
      {{"/kar"}, true},
      {{"--KAR"}, true},
      {{"/Kar", "/nohyphen"}, false},
      {{"/nohyphen", "--kar"}, false},
      {{"--no-hyphen"}, false},
      {{"--NO-HYPHEN", "/kar"}, false},
      {{"--kar", "--no-hyphen"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.extra));
    e2e::Conversion conversion = e2e::ConvertEvents(kHyphenSong, c.extra);
    EXPECT_EQ(conversion.run.status, 0);
    EXPECT_EQ(conversion.run.out, "");
    // For the "/kar" cases this also proves that the switch is accepted without altering the
    // layout of this song.
    EXPECT_EQ(conversion.script, HyphenSongScript(c.hyphen));
  }
}

// Near misses of real switches: the wrong number of dashes, a letter too many, a trailing blank, a
// bare prefix, or a value on a switch that takes none. "--colors=0,31" is a form the help lists,
// yet on its own it is refused here as well.
TEST(CommandLine, AnyOtherThirdArgumentShowsUsage) {
  for (const char* third :
       {"-nohyphen", "/NOHYPHENS", "nohyphen", "/nohyphen ", "/", "-kar", "/karaokes", "kar",
        "--nohyphen", "--no-hyphens", "-no-hyphen", "--", "--colors=0,31", "--karaoke=1"}) {
    SCOPED_TRACE(third);
    e2e::Conversion conversion = e2e::ConvertEvents(kSong, {third});
    EXPECT_EQ(conversion.run.status, 1);
    EXPECT_EQ(conversion.run.out, kUsage);
    EXPECT_FALSE(conversion.created);
  }
}

TEST(Output, EmptyOutputPathWritesTheScriptToStandardOutput) {
  TempDir dir;
  e2e::WriteFile(dir / "in.txt", kSong);
  // An empty second argument is not the same as a missing one: with a single argument the script
  // goes to a file beside the input instead.
  RunResult run = RunBinary({dir / "in.txt", ""});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kSongScript);
  EXPECT_EQ(run.err, "");
}

TEST(Output, OutputThatCannotBeCreatedIsAWriteError) {
  TempDir dir;
  e2e::WriteFile(dir / "in.txt", kSong);
  // The first reason comes from the operating system, the second from the program itself. The
  // platform branch below relies on the second one beginning with "it is".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {dir / "missing/out.wrd", "No such file or directory"},
      {dir / "in.txt", "it is the input file itself"},
  };
  for (const auto& [output, reason] : cases) {
    SCOPED_TRACE(output);
    RunResult run = RunBinary({dir / "in.txt", output});
    EXPECT_EQ(run.status, 1);
    // The console message goes to standard output even though the run failed; the path and the
    // reason go to standard error.
    EXPECT_EQ(run.out, kWriteError);
#ifdef _WIN32
    // The system's reason, in the system's language.
    if (reason.starts_with("it is")) {
      EXPECT_EQ(run.err, "lyraskein: " + output + ": cannot create the script: " + reason + "\n");
    } else {
      EXPECT_TRUE(run.err.starts_with("lyraskein: " + output + ": cannot create the script: "))
          << run.err;
    }
#else
    EXPECT_EQ(run.err, "lyraskein: " + output + ": cannot create the script: " + reason + "\n");
#endif
    // Matters most for the case where the output is the input: opening it for writing before
    // noticing that would already have emptied the song.
    EXPECT_EQ(e2e::ReadFile(dir / "in.txt"), kSong);
  }
  // A missing parent folder is reported, not created.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// Both runs name an output that cannot be created. If the output were opened first, each would end
// with the write error instead of the status and message expected here, so these values pin the
// order of the steps.
TEST(Output, FailuresOfReadingShowBeforeTheOutputIsTried) {
  TempDir dir;
  e2e::WriteFile(dir / "in.txt", e2e::EventAt("0000x:01:000", e2e::kLyric, "a"));
  RunResult badNumber = RunBinary({dir / "in.txt", dir / "missing/out.wrd"});
  // 217 marks an unexpected failure such as a malformed number, while 1 is for refusals with a
  // console message of their own. That is why standard output stays empty here and carries the
  // no-lyrics text in the next run.
  EXPECT_EQ(badNumber.status, 217);
  EXPECT_EQ(badNumber.out, "");

  // Replaces the bad event list with an empty one under the same name, so the two runs differ only
  // in what the input holds.
  e2e::WriteFile(dir / "in.txt", "");
  RunResult empty = RunBinary({dir / "in.txt", dir / "missing/out.wrd"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.out, kNoLyrics);
}

TEST(Messages, NothingRetainedStopsWithTheNoLyricsMessage) {
  const std::string header = "No.\tTr\tCh\t\x88\xCA\x92\x75\tEvent\tGate\tValue\r\n";
  const std::string note = e2e::EventAt(e2e::Position(1, 1), "\xC9\xB0\xC4", "60");  // ﾉｰﾄ
  // TAB, 歌詞, TAB outside the kind field: lyric mode with no lyric to keep.
  const std::string markerElsewhere =
      e2e::EventAt(e2e::Position(1, 1), "x", "\t\x89\xCC\x8E\x8C\t") + e2e::Text(1, 1, "a");
  // Each input is readable but yields no event to convert. In the last one a complete, valid song
  // follows the 1A byte, so the message proves that reading stops at that byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty file", ""},
      {"header, notes and a line of four fields", header + note + "1\t1\t--\t00001:01:000\r\n"},
      {"text events in lyric mode", markerElsewhere},
      {"everything after a 1A byte", "\x1A" + kSong},
  };
  for (const auto& [name, events] : cases) {
    SCOPED_TRACE(name);
    e2e::Conversion conversion = e2e::ConvertEvents(events);
    EXPECT_EQ(conversion.run.status, 1);
    EXPECT_EQ(conversion.run.out, kNoLyrics);
    EXPECT_TRUE(conversion.run.err.starts_with("lyraskein: ")) << conversion.run.err;
    // Just the end is compared, because the folder in front of in.txt is chosen inside
    // ConvertEvents and is not known here.
    EXPECT_TRUE(conversion.run.err.ends_with(
        "in.txt: nothing to convert: no lyric, text or time-signature event\n"))
        << conversion.run.err;
    EXPECT_FALSE(conversion.created);
  }
}

TEST(Messages, UnexpectedFailuresReportOnStandardErrorWithStatus217) {
  const std::string lyricA = Lyric(1, 1, "a");
  struct Case {
    const char* name;
    std::string events;
    // A fragment, not the whole text: the rest of the report holds the path and line, which two
    // other tests compare in full.
    std::string report;  // must appear in the report
  };
  // Digits are checked strictly, so a trailing blank is as wrong as a letter: "1 " and "3 " are
  // both refused. Numbers that parse but are out of range fail too, and are quoted as they stand
  // in the input: beat 0 as "00", measure -1 as "-0001". Where a good lyric follows the bad event,
  // the run must still fail instead of skipping to it.
  const std::vector<Case> cases = {
      {"measure digits of a lyric", e2e::EventAt("0000x:01:000", e2e::kLyric, "a"),
       "\"0000x\" is an invalid integer"},
      {"measure digits of a time signature",
       e2e::EventAt("0001x:01:000", e2e::kTimeSignature, "3/4") + lyricA,
       "\"0001x\" is an invalid integer"},
      {"beat digits of a lyric", e2e::EventAt("00001:1 :000", e2e::kLyric, "a"),
       "\"1 \" is an invalid integer"},
      {"zero denominator", Signature(1, "4/0 24 8") + lyricA, "Division by zero"},
      {"numerator with a trailing blank", Signature(1, "3 /4 24 8") + lyricA,
       "\"3 \" is an invalid integer"},
      {"denominator that is no number", Signature(1, "3/4x 24 8") + lyricA,
       "\"4x\" is an invalid integer"},
      {"negative measure of a lyric", Lyric(-1, 1, "a") + lyricA, "\"-0001\""},
      {"beat 0 of a lyric", Lyric(1, 0, "a"), "\"00\""},
      {"numerator above 255", Signature(1, "256/4 24 8") + lyricA, "\"256\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Conversion conversion = e2e::ConvertEvents(c.events);
    EXPECT_EQ(conversion.run.status, 217);
    EXPECT_EQ(conversion.run.out, "");
    EXPECT_NE(conversion.run.err.find(c.report), std::string::npos) << conversion.run.err;
    // No partial script may remain, even where the input also holds a lyric that could have been
    // converted.
    EXPECT_FALSE(conversion.created);
  }
}

// POSIX only: /bin/sh makes the pipe, and /dev/stdin names it.
#ifndef _WIN32
TEST(Input, EventListThroughAPipe) {
  // `cat` makes the standard input of lyraskein a pipe, which can be read only once.
  RunResult run =
      RunBinary({"-c", "cat | \"$0\" /dev/stdin \"\"", LYRASKEIN_BINARY}, kSong, "/bin/sh");
  // With `sh -c`, the first word after the command text becomes $0, so the shell starts the
  // program under test from there. The exit status of a pipeline is that of its last command, so
  // this is the status of lyraskein and not of cat. The empty last argument in the command sends
  // the script to standard output.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kSongScript);
  EXPECT_EQ(run.err, "");
}
#endif  // _WIN32

}  // namespace

namespace {

// Japanese messages in the console's character set: the bytes above where the
// locale is C, POSIX or not UTF-8, UTF-8 where it is, installed or not.
// POSIX only: a Windows console is asked for its code page, not the locale.
#ifndef _WIN32
TEST(Messages, FollowTheLocalesCharacterSet) {
  // One folder serves all locales and messages, because none of the runs may get as far as
  // creating a file.
  TempDir dir;
  e2e::WriteFile(dir / "in.txt", kSong);
  e2e::WriteFile(dir / "empty.txt", "");
  struct Message {
    const char* name;
    std::vector<std::string> args;
    std::string shiftJis;
    std::string utf8;
  };
  // Each entry fails at a different stage: reading the arguments, reading the events, creating the
  // output. All three end with status 1, so one set of checks fits them.
  const std::vector<Message> messages = {
      {"usage", {dir / "in.txt", dir / "out.wrd", "/x"}, kUsage, kUsageUtf8},
      {"no lyrics", {dir / "empty.txt", dir / "out.wrd"}, kNoLyrics, kNoLyricsUtf8},
      {"write error", {dir / "in.txt", dir / "missing/out.wrd"}, kWriteError, kWriteErrorUtf8},
  };
  // The flag says whether UTF-8 is expected. It depends on the part after the dot, with "UTF-8"
  // and "utf8" treated alike; a name without that part, or with another character set there, gives
  // the Shift_JIS bytes.
  const std::vector<std::pair<std::string, bool>> locales = {
      {"C", false},         {"POSIX", false},      {"C.UTF-8", true},      {"xx_XX.UTF-8", true},
      {"xx_XX.utf8", true}, {"ja_JP.SJIS", false}, {"xx_XX.CP932", false},
  };
  for (const auto& [locale, utf8] : locales) {
    for (const Message& message : messages) {
      SCOPED_TRACE(locale + ", " + message.name);
      // The arguments after the list are the text for standard input, the program to run and the
      // locale; the first two are spelled out just to reach the last.
      RunResult run = RunBinary(message.args, "", LYRASKEIN_BINARY, locale);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, utf8 ? message.utf8 : message.shiftJis);
      EXPECT_TRUE(run.err.starts_with("lyraskein: ")) << run.err;
    }
  }
}
#endif  // _WIN32

// An empty output path makes standard output the script itself, so a message printed there would
// end up in the script. Standard output must stay empty, and the console text follows the report
// line on standard error.
TEST(Output, WhenTheScriptGoesToStandardOutputMessagesGoToStandardError) {
  TempDir dir;
  e2e::WriteFile(dir / "empty.txt", "");
  e2e::WriteFile(dir / "bad.txt", kSong + e2e::EventAt("0000x:01:000", e2e::kLyric, "a"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // `/` binds tighter than `+`, so each path is complete before it is joined to the text around
  // it. The bad number has just the report line: status 217 comes with no Japanese console
  // message.
  const std::vector<Case> cases = {
      {"no lyrics",
       {dir / "empty.txt", ""},
       1,
       "lyraskein: " + dir / "empty.txt" +
           ": nothing to convert: no lyric, text or time-signature event\n" + kNoLyrics},
      {"missing input",
       {dir / "absent.txt", ""},
       1,
       "lyraskein: " + dir / "absent.txt" +
           ": no such file, or it is a folder; see lyraskein --help\n" + kUsage},
      {"bad number",
       {dir / "bad.txt", ""},
       217,
       "lyraskein: " + dir / "bad.txt" + ":3: invalid number: \"0000x\" is an invalid integer\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run = RunBinary(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(CommandLine, HelpAndVersionAloneAnswerOnStandardOutput) {
#ifdef _WIN32
  const std::vector<std::string> locales = {"C"};  // the locale means nothing there
#else
  const std::vector<std::string> locales = {"C", "C.UTF-8"};
#endif
  // Every form and switch, in the Japanese usage and in the English one.
  const std::vector<std::string> everything = {"lyraskein INPUT OUTPUT.wrd",
                                               "lyraskein INPUT [",
                                               "--all PATH...",
                                               "--force",
                                               "--jobs N",
                                               "--verbose",
                                               "--info SONG",
                                               "--help | -h | --version",
                                               "/nohyphen, --no-hyphen",
                                               "/kar, --kar",
                                               "/karaoke, --karaoke",
                                               "--colors=WAITING,SUNG",
                                               "--ruby",
                                               "--from=",
                                               "--to=",
                                               "--track N"};
  for (const std::string& locale : locales) {
    SCOPED_TRACE(locale);
    for (const char* option : {"--help", "-h"}) {
      RunResult help = RunBinary({option}, "", LYRASKEIN_BINARY, locale);
      EXPECT_EQ(help.status, 0);
      // 使用方法: in the locale's set
      const std::string heading =
          locale == "C" ? "\x8E\x67\x97\x70\x95\xFB\x96\x40:\n" : "使用方法:\n";
      // The heading ends in a bare line feed, unlike the two usage lines shown for a wrong command
      // line, which end in carriage return and line feed.
      EXPECT_TRUE(help.out.starts_with(heading + "  lyraskein INPUT OUTPUT.wrd [")) << help.out;
      // Finds the line feed in front of the English heading. This offset cuts the help into the
      // Japanese part before it and the English part from it onwards.
      const std::size_t english =
          help.out.find("\nUsage: lyraskein INPUT OUTPUT.wrd [SWITCH...]\n");
      // Has to stop the test: with npos as the start, the second substr below would throw instead
      // of reporting a failure.
      ASSERT_NE(english, std::string::npos) << help.out;
      for (const std::string& part : {help.out.substr(0, english), help.out.substr(english)}) {
        for (const std::string& form : everything) {
          // Each half is searched on its own, so a switch described in just one language fails. A
          // new switch has to be added to the list above and to both texts.
          EXPECT_NE(part.find(form), std::string::npos) << form << " is missing in\n" << part;
        }
      }
      // Not the two lines of a wrong command line.
      EXPECT_EQ(help.out.find(locale == "C" ? kUsage.substr(0, 40) : kUsageUtf8.substr(0, 40)),
                std::string::npos);
      // Checks the last words of the text, so help that is cut short fails even if every form was
      // found.
      EXPECT_TRUE(help.out.ends_with("goes to standard error.\n")) << help.out;
      EXPECT_EQ(help.err, "");
    }
    RunResult version = RunBinary({"--version"}, "", LYRASKEIN_BINARY, locale);
    EXPECT_EQ(version.status, 0);
    // The three pieces are joined as adjacent string literals, so LYRASKEIN_VERSION has to be
    // defined as a quoted string by the build.
    EXPECT_EQ(version.out, "lyraskein " LYRASKEIN_VERSION "\n");
    EXPECT_EQ(version.err, "");
  }
}

TEST(CommandLine, OneArgumentWritesTheScriptBesideTheInput) {
  TempDir dir;
  // Works on a copy because the script is written next to its input; run on the fixture itself, it
  // would land among the test data.
  std::filesystem::copy_file(e2e::Fixture("songs/twinkle.txt"), dir / "twinkle.txt");
  RunResult run = RunBinary({dir / "twinkle.txt"});
  EXPECT_EQ(run.status, 0);
  // Joining the two streams is enough here, since the sum is empty just when both are.
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(e2e::ReadFile(dir / "twinkle.wrd"), e2e::ReadFile(e2e::Fixture("golden/twinkle.wrd")));

  // An input named like its script is never written over.
  e2e::WriteFile(dir / "song.wrd", kSong);
  // Replacing the extension of song.wrd with .wrd gives the same name again, so the derived output
  // is the input and has to be refused as if it had been named.
  RunResult same = RunBinary({dir / "song.wrd"});
  EXPECT_EQ(same.status, 1);
  EXPECT_EQ(same.out, kWriteError);
  EXPECT_EQ(same.err, "lyraskein: " + dir / "song.wrd" +
                          ": cannot create the script: it is the input file itself\n");
  EXPECT_EQ(e2e::ReadFile(dir / "song.wrd"), kSong);
}

// Each case converts the song twice with the same switches, once with the output named and once
// without. Equal scripts show that the switch in second place was applied and not just tolerated.
TEST(CommandLine, ASwitchInTheOutputsPlaceIsTakenAsTheSwitchAndTheScriptGoesBesideTheInput) {
  TempDir dir;
  const std::string song = e2e::Fixture("songs/twinkle.kar");
  std::filesystem::copy_file(song, dir / "twinkle.kar");
  struct Case {
    std::vector<std::string> switches;
    std::string wouldHaveWritten;  // the file the switch once named
  };
  const std::vector<Case> cases = {
      {{"/kar"}, "/kar"},
      {{"/KAR"}, "/KAR"},
      {{"/NoHyphen"}, "/NoHyphen"},
      {{"--kar"}, "--kar"},
      {{"--no-hyphen", "/kar"}, "--no-hyphen"},
      {{"--to=utf-8"}, "--to=utf-8"},
      {{"--from=latin1", "--to=utf-8"}, "--from=latin1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.switches));
    std::vector<std::string> beside = {dir / "twinkle.kar"};
    beside.insert(beside.end(), c.switches.begin(), c.switches.end());
    std::vector<std::string> named = {song, dir / "named.wrd"};
    named.insert(named.end(), c.switches.begin(), c.switches.end());
    // Writes the reference script and replaces the one from the previous case. It must succeed, or
    // the comparison below would be made against an old file or none.
    ASSERT_EQ(RunBinary(named).status, 0);

    RunResult run = RunBinary(beside);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(e2e::ReadFile(dir / "twinkle.wrd"), e2e::ReadFile(dir / "named.wrd"));
    // Neither at the root, nor in the folder the test runs in.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / c.wouldHaveWritten));
    // On POSIX, joining a folder with a path that starts with a slash gives that path alone, so
    // for these cases the check above already looks at the root. The dash forms are relative, and
    // for them the working folder is the place to look.
    if (c.wouldHaveWritten.starts_with("/")) {
      EXPECT_FALSE(std::filesystem::exists(c.wouldHaveWritten));
    }
    // Without this, a later run that wrote nothing could still find the script of this case and
    // pass when the two are equal.
    std::filesystem::remove(dir / "twinkle.wrd");
  }
}

TEST(CommandLine, ASwitchInTheOutputsPlaceWithArgumentsThatDoNotFitShowsUsage) {
  TempDir dir;
  std::filesystem::copy_file(e2e::Fixture("songs/twinkle.kar"), dir / "twinkle.kar");
  // The last argument is the one at fault in each list, which the check on standard error relies
  // on through args.back(). For "/kar" followed by "--kar" the report quotes the second spelling.
  const std::vector<std::vector<std::string>> cases = {
      {dir / "twinkle.kar", "/kar", "out.wrd"},
      {dir / "twinkle.kar", "/kar", ""},
      {dir / "twinkle.kar", "/kar", "--kar"},
      {dir / "twinkle.kar", "--to=koi8-r"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    RunResult run = RunBinary(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, kUsage);
    // Not a switch, not an encoding, or given twice.
    EXPECT_TRUE(run.err.starts_with("lyraskein: \"" + args.back() + "\": ")) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "twinkle.wrd"));
    // "out.wrd" is a relative name here, so if it were taken as an output it would appear in the
    // working folder and not in the temporary one.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "out.wrd"));
  }
}

// The names in `dir`, sorted.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  // Lists the top level only, and in no specified order, hence the sort before the names are
  // compared.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The slips a new user makes: the usage lines, one line that names the real
// problem and where to look, and no file written (`twinkle.kar --karoke` once
// wrote one named "--karoke" in the working folder).
TEST(CommandLine, ASlipNamesTheRealProblemAndWritesNothing) {
  TempDir dir;
  const std::string song = dir / "twinkle.kar";
  std::filesystem::copy_file(e2e::Fixture("songs/twinkle.kar"), song);
  // The argument at fault is appended to this piece, so the advice ends in a usable path such as
  // ./--karoke.
  const std::string file = "; to name a file that begins with \"-\", write ./";
  const std::string see = "; see lyraskein --help\n";
  const std::string withAll = " goes with --all (lyraskein --all PATH... --force --jobs N)";
  // The second half is the report without its "lyraskein: " prefix and its closing pointer to the
  // help, which the loop adds. Mistyped switches get a suggestion, while switches that exist but
  // lack their context are told which form they belong to.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{song, "--karoke"},
       "\"--karoke\": not a switch (did you mean --karaoke?)" + file + "--karoke"},
      {{song, "-karaoke"},
       "\"-karaoke\": not a switch (did you mean --karaoke?)" + file + "-karaoke"},
      {{song, "-v"}, "\"-v\": not a switch (did you mean --version?)" + file + "-v"},
      {{"--info"}, "--info takes one song (lyraskein --info SONG)"},
      {{"--force", song}, "--force" + withAll},
      {{song, "--jobs", "2"}, "--jobs" + withAll},
  };
  for (const auto& [args, why] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    RunResult run = RunBinary(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, kUsage);
    EXPECT_EQ(run.err, "lyraskein: " + why + see);
    // Compares the whole listing, so a stray file is caught whatever name it was given.
    EXPECT_EQ(NamesIn(dir.path().string()), std::vector<std::string>{"twinkle.kar"});
    // Skips the list that ends in the song, whose path exists and would fail the check, and the
    // one that ends in "2".
    if (args.back().starts_with('-')) {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / args.back()));
    }
  }
}

// The request wins over everything around it: too few arguments, a complete conversion, or --all
// with a folder. The status is 0 and the folder keeps just the song.
TEST(CommandLine, HelpOrVersionAnywherePrintsItAndConvertsNothing) {
  TempDir dir;
  const std::string song = dir / "twinkle.kar";
  std::filesystem::copy_file(e2e::Fixture("songs/twinkle.kar"), song);
  const std::vector<std::vector<std::string>> cases = {
      {song, "--help"},
      {"--help", dir / "out.wrd"},
      {song, dir / "out.wrd", "--kar", "-h"},
      {"--all", dir.path().string(), "--help"},
      {song, "--version"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    RunResult run = RunBinary(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The version request stands last in its list, so the last argument tells which answer to
    // expect; the other lists, including the one ending in a path, ask for help.
    if (args.back() == "--version") {
      EXPECT_TRUE(run.out.starts_with("lyraskein ")) << run.out;
    } else {
      // The English heading is searched for, not expected at the start, because the Japanese part
      // comes first.
      EXPECT_NE(run.out.find("\nUsage: lyraskein INPUT OUTPUT.wrd"), std::string::npos) << run.out;
    }
    EXPECT_EQ(NamesIn(dir.path().string()), std::vector<std::string>{"twinkle.kar"});
    if (args.back().starts_with('-')) {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / args.back()));
    }
  }
}

// "--track 1" and "--track=1" alike, under --all too, where "1" once was
// looked for as a folder.
TEST(CommandLine, AValuedSwitchTakesItsValueEitherWayUnderAllToo) {
  TempDir dir;
  // Keeps the song in a folder of its own, so that --all finds no other input and named.wrd stays
  // outside what it converts.
  std::filesystem::create_directory(dir / "d2");
  const std::string song = dir / "d2/twinkle.kar";
  std::filesystem::copy_file(e2e::Fixture("songs/twinkle.kar"), song);
  // The two runs write the switches in opposite ways, "--track=1" with "--to utf-8" here and
  // "--track 1" with "--to=utf-8" below, so equal scripts cover both forms of both switches.
  ASSERT_EQ(RunBinary({song, dir / "named.wrd", "--track=1", "--to", "utf-8"}).status, 0);
  RunResult all = RunBinary({"--all", dir / "d2", "--track", "1", "--to=utf-8"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(e2e::ReadFile(dir / "d2/twinkle.wrd"), e2e::ReadFile(dir / "named.wrd"));
}

// POSIX only: /dev/stdin, FIFOs and /bin/sh.
#ifndef _WIN32
TEST(CommandLine, AnInputThatIsNoRegularFileNeedsItsOutputNamed) {
  TempDir dir;
  // The path is passed as $0 and quoted in the command, so the shell does not split or interpret
  // it.
  ASSERT_EQ(RunBinary({"-c", "mkfifo \"$0\"", dir / "fifo"}, "", "/bin/sh").status, 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string named;             // the input the report names
    std::string wouldHaveWritten;  // the script beside it
  };
  // The input has no folder in which a script could sensibly be put, so even a readable stream is
  // refused until an output is named. Nothing ever writes to the FIFO, and opening one for reading
  // normally waits for a writer, so a program that opened it before refusing would hang here.
  const std::vector<Case> cases = {
      {"/dev/stdin redirected from a file", {"/dev/stdin"}, kSong, "/dev/stdin", "/dev/stdin.wrd"},
      {"/dev/fd/0 redirected from a file", {"/dev/fd/0"}, kSong, "/dev/fd/0", "/dev/fd/0.wrd"},
      {"/dev/stdin, a pipe",
       {"-c", "cat | \"$0\" /dev/stdin", LYRASKEIN_BINARY},
       kSong,
       "/dev/stdin",
       "/dev/stdin.wrd"},
      {"a FIFO, never opened", {dir / "fifo"}, "", dir / "fifo", dir / "fifo.wrd"},
      {"a FIFO and a switch", {dir / "fifo", "/kar"}, "", dir / "fifo", dir / "fifo.wrd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A list that begins with "-c" is a command line for the shell, which then starts the program
    // itself; the others go to the program directly.
    const bool shell = c.args[0] == "-c";
    RunResult run = RunBinary(c.args, c.input, shell ? "/bin/sh" : LYRASKEIN_BINARY);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, kUsage);
    EXPECT_EQ(
        run.err,
        "lyraskein: " + c.named +
            ": a pipe or a device, no file to put the script beside: name the "
            "output after it (OUTPUT.wrd, or \"\" for standard output); see lyraskein --help\n");
    EXPECT_FALSE(std::filesystem::exists(c.wouldHaveWritten));
  }
}
#endif  // _WIN32

TEST(Messages, AnUnexpectedFailureNamesTheInputLine) {
  TempDir dir;
  const std::string events =
      e2e::Text(1, 1, "x") + "\n" + Lyric(1, 1, "a") + Signature(2, "3/0 24 8");
  e2e::WriteFile(dir / "in.txt", events);
  RunResult run = RunBinary({dir / "in.txt", dir / "out.wrd"});
  EXPECT_EQ(run.status, 217);
  EXPECT_EQ(run.out, "");
  // After the line number comes the kind of failure and then its own message, which is why the
  // words appear twice; a malformed number has "invalid number" in the first place.
  EXPECT_EQ(run.err, "lyraskein: " + dir / "in.txt" + ":4: division by zero: Division by zero\n");
}

}  // namespace
