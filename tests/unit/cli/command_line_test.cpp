/*
 * Checks how the arguments of the one-file form and of --all turn into settings, without
 * converting anything. Most tests are tables: each row's arguments go through ParseCommandLine or
 * ParseCollectionCommandLine with a FakePlatform that holds the named input, and the resulting
 * fields are compared. Refused command lines are caught with StopOf, which hands back the stop so
 * that its kind, Fatal::kUsage, and a telling part of its message can be checked. SCOPED_TRACE
 * names the row in a failure, since many rows share the same checks.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/stop.h"
#include "event_line.h"
#include "fake_platform.h"
#include "run_stop.h"

namespace lyraskein {
namespace {

const std::string kSong = event_lines::EventLine("00001:01:000", kKindLyric, "ab");

TEST(ParseCommandLine, AcceptsTheSwitchesInAnyCaseOrAnEmptyThirdArgument) {
  FakePlatform platform;
  platform.files["in.txt"] = kSong;
  struct Case {
    std::vector<std::string> args;
    bool noHyphen;
    bool karaoke;
    // Defaults to false, so that only the rows about ruby need to spell it out.
    bool ruby = false;
  } cases[] = {
      {{"in.txt", "out.wrd"}, false, false},
      {{"in.txt", "out.wrd", "/nohyphen"}, true, false},
      {{"in.txt", "out.wrd", "/NoHyphen"}, true, false},
      {{"in.txt", "out.wrd", "--no-hyphen"}, true, false},
      {{"in.txt", "out.wrd", "--No-Hyphen", "/kar"}, true, true},
      {{"in.txt", "out.wrd", "--KAR", "--no-hyphen"}, true, true},
      {{"in.txt", "out.wrd", "/ruby"}, false, false, true},
      {{"in.txt", "out.wrd", "--Ruby", "/kar"}, false, true, true},
      {{"in.txt", "out.wrd", "--from=shift_jis", "/RUBY", "/nohyphen", "--to=utf-8", "--kar"},
       true,
       true,
       true},
      {{"in.txt", "out.wrd", ""}, false, false},
      {{"in.txt", ""}, false, false},
      {{"in.txt", "./-"}, false, false},
      {{"in.txt", "./--karoke"}, false, false}};
  // An empty third argument counts as no switch at all. The prefix "./" makes a file name of what
  // would otherwise look like a switch: "./--karoke" is taken as the output, where a bare --karoke
  // would be refused as a misspelt switch.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunSettings settings = ParseCommandLine(c.args, platform);
    EXPECT_EQ(settings.action, RunSettings::Action::kConvert);
    EXPECT_EQ(settings.inputPath, "in.txt");
    // The output is kept exactly as given, even when it is empty; no name is worked out from the
    // input in that case.
    EXPECT_EQ(settings.outputPath, c.args[1]);
    EXPECT_EQ(settings.script.NoHyphen, c.noHyphen);
    EXPECT_EQ(settings.read.karaokeLayout, c.karaoke);
    EXPECT_EQ(settings.read.ruby, c.ruby);
  }
}

TEST(ParseCommandLine, TheKaraokeDisplayAndItsColours) {
  FakePlatform platform;
  platform.files["in.txt"] = kSong;
  struct Case {
    std::vector<std::string> args;
    std::int32_t waiting;
    std::int32_t sung;
  } cases[] = {{{"in.txt", "out.wrd", "--karaoke"}, 0, 31},
               {{"in.txt", "out.wrd", "/KARAOKE", "/kar"}, 0, 31},
               {{"in.txt", "out.wrd", "--colors=37,0", "--Karaoke"}, 37, 0},
               {{"in.txt", "out.wrd", "--karaoke", "--COLORS=30,32"}, 30, 32}};
  // Without --colors the pair is 0 for waiting and 31 for sung. In --colors=37,0 the waiting
  // colour comes first, and it does not matter whether --colors stands before or after --karaoke.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunSettings settings = ParseCommandLine(c.args, platform);
    EXPECT_EQ(settings.read.script, ScriptKind::kKaraoke);
    // The karaoke display brings the karaoke layout with it: it is on in every row, though only
    // one of them also has /kar.
    EXPECT_TRUE(settings.read.karaokeLayout);
    EXPECT_EQ(settings.script.colors.waiting, c.waiting);
    EXPECT_EQ(settings.script.colors.sung, c.sung);
  }
}

TEST(ParseCommandLine, ColoursThatDoNotReadTheSameEverywhereAreAUsageError) {
  FakePlatform platform;
  platform.files["in.txt"] = kSong;
  // The list covers a pair of equal colours, one or three values instead of two, an empty half, a
  // blank after the comma, and numbers outside the range. The last one matters most: $1F would be
  // 31 to TryParseInteger, but a colour must be written in plain decimal digits.
  for (const char* colors : {"--colors=0,0", "--colors=0,7", "--colors=31", "--colors=31,",
                             "--colors=,31", "--colors=0,31,32", "--colors=x1,31", "--colors=0, 31",
                             "--colors=0,40", "--colors=0,$1F"}) {
    SCOPED_TRACE(colors);
    const RunStop stop = StopOf([&] {
      ParseCommandLine({"in.txt", "out.wrd", "--karaoke", colors}, platform);
    });
    EXPECT_EQ(stop.fatal, Fatal::kUsage);
    EXPECT_NE(stop.message.find("not two colours"), std::string::npos) << stop.message;
  }
  // Both switches are fine alone; together the colours would have nothing to apply to, so the run
  // stops instead of quietly dropping them.
  const RunStop plain = StopOf([&] {
    ParseCommandLine({"in.txt", "out.wrd", "--colors=0,31", "--plain"}, platform);
  });
  EXPECT_EQ(plain.fatal, Fatal::kUsage);
  EXPECT_NE(plain.message.find("which --plain turns off"), std::string::npos) << plain.message;
}

// A song gets the karaoke display unless --plain says otherwise; an event
// list the plain script unless --karaoke does. Which the input is shows only
// once it is read.
TEST(ParseCommandLine, TheScriptsKindIsTheSongsUnlessASwitchSaysOtherwise) {
  FakePlatform platform;
  platform.files["in.kar"] = kSong;
  // --colors alone does not choose the karaoke display: the kind stays kBySong, to be settled once
  // the song has been read. Only --plain and --karaoke fix it here, and /kar next to /PLAIN
  // changes the layout but not the kind.
  const std::pair<std::vector<std::string>, ScriptKind> cases[] = {
      {{"in.kar", "out.wrd"}, ScriptKind::kBySong},
      {{"in.kar", "out.wrd", "--colors=0,32"}, ScriptKind::kBySong},
      {{"in.kar", "out.wrd", "--plain"}, ScriptKind::kPlain},
      {{"in.kar", "/Plain"}, ScriptKind::kPlain},
      {{"in.kar", "out.wrd", "/PLAIN", "/kar"}, ScriptKind::kPlain},
      {{"in.kar", "out.wrd", "--karaoke"}, ScriptKind::kKaraoke}};
  for (const auto& [args, kind] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_EQ(ParseCommandLine(args, platform).read.script, kind);
  }
  // Neither switch wins by coming last; asking for both is refused.
  const RunStop both = StopOf([&] {
    ParseCommandLine({"in.kar", "out.wrd", "--plain", "--karaoke"}, platform);
  });
  EXPECT_EQ(both.fatal, Fatal::kUsage);
  EXPECT_NE(both.message.find("one or the other"), std::string::npos) << both.message;
}

TEST(ParseCommandLine, ASwitchInTheOutputsPlaceIsTheSwitchAndTheScriptGoesBesideTheInput) {
  FakePlatform platform;
  platform.files["songs/in.txt"] = kSong;
  struct Case {
    std::vector<std::string> args;
    bool noHyphen;
    bool karaoke;
    // Left empty in rows without --to, so that "no encoding asked for" can be told from any
    // encoding the user names.
    std::optional<Encoding> to;
  } cases[] = {{{"songs/in.txt", "--no-hyphen"}, true, false, {}},
               {{"songs/in.txt", "/NOHYPHEN", "/kar"}, true, true, {}},
               {{"songs/in.txt", "/Kar"}, false, true, {}},
               {{"songs/in.txt", "/KARAOKE", "--colors=37,0"}, false, true, {}},
               {{"songs/in.txt", "--to=UTF-8", "--kar"}, false, true, Encoding::kUtf8},
               {{"songs/in.txt", "--TO=Ascii"}, false, false, Encoding::kAscii}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunSettings settings = ParseCommandLine(c.args, platform);
    EXPECT_EQ(settings.inputPath, "songs/in.txt");
    EXPECT_EQ(settings.outputPath, "songs/in.wrd");
    EXPECT_EQ(settings.script.NoHyphen, c.noHyphen);
    EXPECT_EQ(settings.read.karaokeLayout, c.karaoke);
    EXPECT_EQ(settings.to, c.to);
  }
}

TEST(ParseCommandLine, HelpAndVersionAnywhereConvertNothing) {
  FakePlatform platform;
  platform.files["in.txt"] = kSong;
  platform.files["./--help"] = kSong;  // a file named "--help" is written so
  using Action = RunSettings::Action;
  // Where both are given, the first one decides: --version before --help shows the version. They
  // also win over --info and over a complete conversion, and need no input file beside them.
  const std::vector<std::pair<std::vector<std::string>, Action>> cases = {
      {{"--help"}, Action::kShowHelp},
      {{"-h"}, Action::kShowHelp},
      {{"--version"}, Action::kShowVersion},
      {{"--help", "out.wrd"}, Action::kShowHelp},
      {{"in.txt", "--help"}, Action::kShowHelp},
      {{"in.txt", "out.wrd", "/kar", "-h"}, Action::kShowHelp},
      {{"in.txt", "--version", "--help"}, Action::kShowVersion},
      {{"--info", "in.txt", "--version"}, Action::kShowVersion},
      {{"./--help", "out.wrd"}, Action::kConvert},
  };
  for (const auto& [args, action] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_EQ(ParseCommandLine(args, platform).action, action);
  }
}

// "--track=3" and "--track 3" alike, as --jobs takes its count; the same
// for --from, --to and --colors, in any place a switch goes.
TEST(ParseCommandLine, AValuedSwitchTakesItsValueEitherWay) {
  FakePlatform platform;
  platform.files["in.kar"] = kSong;
  struct Case {
    std::vector<std::string> args;
    std::string output;
    // 0 stands for no --track given; it cannot clash with a real choice, since track numbers start
    // at 1.
    std::size_t track;
    std::optional<Encoding> from;
    std::optional<Encoding> to;
    std::int32_t sung;
  } cases[] = {
      {{"in.kar", "out.wrd", "--track=3"}, "out.wrd", 3, {}, {}, 31},
      {{"in.kar", "out.wrd", "--track", "3"}, "out.wrd", 3, {}, {}, 31},
      {{"in.kar", "out.wrd", "--TRACK", "12", "/kar"}, "out.wrd", 12, {}, {}, 31},
      {{"in.kar", "--track", "2"}, "in.wrd", 2, {}, {}, 31},
      {{"in.kar", "--Track=2", "--to", "utf-8"}, "in.wrd", 2, {}, Encoding::kUtf8, 31},
      {{"in.kar", "--from", "cp1252", "--to=ascii"},
       "in.wrd",
       0,
       Encoding::kCp1252,
       Encoding::kAscii,
       31},
      {{"in.kar", "out.wrd", "--colors", "0,32", "--from=latin1"},
       "out.wrd",
       0,
       Encoding::kLatin1,
       {},
       32},
  };
  // In "in.kar --track 2" the switch stands in the output's place and the 2 belongs to it. Were
  // the 2 taken as a path, the output would not be in.wrd. The 31 expected in most rows is the
  // sung colour when --colors is absent.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunSettings settings = ParseCommandLine(c.args, platform);
    EXPECT_EQ(settings.outputPath, c.output);
    EXPECT_EQ(settings.read.track, c.track);
    EXPECT_EQ(settings.read.from, c.from);
    EXPECT_EQ(settings.to, c.to);
    EXPECT_EQ(settings.script.colors.sung, c.sung);
  }
}

TEST(ParseCollectionCommandLine, TakesPathsSwitchesJobsAndForce) {
  FakePlatform platform;
  platform.folders = {"music", "music/a"};
  platform.files["music/kept.kar"] = kSong;
  const CollectionSettings settings =
      ParseCollectionCommandLine({"--all", "music/a", "--KAR", "--jobs=3", "/nohyphen",
                                  "music/kept.kar", "--force", "--to=utf-8"},
                                 platform);
  // Paths may stand between switches and keep the order in which they were given. The switches
  // apply to every song and end up in each, while paths, jobs and force concern the run as a whole
  // and go to options.
  EXPECT_EQ(settings.options.paths, (std::vector<std::string>{"music/a", "music/kept.kar"}));
  EXPECT_EQ(settings.options.jobs, 3u);
  EXPECT_TRUE(settings.options.force);
  EXPECT_TRUE(settings.each.script.NoHyphen);
  EXPECT_TRUE(settings.each.read.karaokeLayout);
  EXPECT_EQ(settings.each.to, Encoding::kUtf8);
}

TEST(ParseCollectionCommandLine, AValuedSwitchsValueIsNoPath) {
  FakePlatform platform;
  platform.folders = {"d2"};
  platform.files["d2/in.kar"] = kSong;
  const CollectionSettings settings =
      ParseCollectionCommandLine({"--all", "d2", "--track", "1", "--jobs", "2", "--from", "cp1252",
                                  "--to=utf-8", "--colors", "30,32"},
                                 platform);
  // The separate values 1, 2, cp1252 and "30,32" all follow a switch that consumes them. If one
  // slipped through, it would show up here as a further path.
  EXPECT_EQ(settings.options.paths, std::vector<std::string>{"d2"});
  EXPECT_EQ(settings.options.jobs, 2u);
  EXPECT_EQ(settings.each.read.track, 1u);
  EXPECT_EQ(settings.each.read.from, Encoding::kCp1252);
  EXPECT_EQ(settings.each.to, Encoding::kUtf8);
  EXPECT_EQ(settings.each.script.colors.waiting, 30);
}

// The output's name says the format, or --format does outright (and then
// names the script beside the input, alone or under --all).
TEST(ParseCommandLine, TheFormatIsTheOutputsExtensionsUnlessFormatSaysIt) {
  FakePlatform platform;
  platform.files["d/in.kar"] = kSong;
  // Only the file name's own extension counts, in any case: the dot in dir.lrc/out belongs to the
  // folder, and x/.lrc has no name before its dot, so both fall back to kWrd, as does the unknown
  // .txt. An explicit --format beats the extension, so out.lrc with --format=wrd is written as
  // WRD.
  const struct {
    std::vector<std::string> args;
    OutputFormat format;
    const char* output;
  } cases[] = {
      {{"d/in.kar", "out.wrd"}, OutputFormat::kWrd, "out.wrd"},
      {{"d/in.kar", "out.lrc"}, OutputFormat::kLrc, "out.lrc"},
      {{"d/in.kar", "Out.ASS"}, OutputFormat::kAss, "Out.ASS"},
      {{"d/in.kar", "out.txt"}, OutputFormat::kWrd, "out.txt"},
      {{"d/in.kar", "dir.lrc/out"}, OutputFormat::kWrd, "dir.lrc/out"},
      {{"d/in.kar", "x/.lrc"}, OutputFormat::kWrd, "x/.lrc"},
      {{"d/in.kar", ""}, OutputFormat::kWrd, ""},
      {{"d/in.kar", "", "--format=lrc"}, OutputFormat::kLrc, ""},
      {{"d/in.kar", "out.wrd", "--format", "ASS"}, OutputFormat::kAss, "out.wrd"},
      {{"d/in.kar", "out.lrc", "--format=wrd"}, OutputFormat::kWrd, "out.lrc"},
      {{"d/in.kar", "--format=lrc"}, OutputFormat::kLrc, "d/in.lrc"},
      {{"d/in.kar", "--to=utf-8", "--FORMAT", "ass"}, OutputFormat::kAss, "d/in.ass"},
      {{"d/in.kar"}, OutputFormat::kWrd, "d/in.wrd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunSettings settings = ParseCommandLine(c.args, platform);
    EXPECT_EQ(settings.read.format, c.format);
    // --format renames nothing the user has named, so out.wrd keeps its name even when the format
    // is ASS. Only where no output is given does the format choose the extension, as in d/in.lrc.
    EXPECT_EQ(settings.outputPath, c.output);
  }
  platform.folders = {"d"};
  const CollectionSettings all =
      ParseCollectionCommandLine({"--all", "d", "--format", "lrc"}, platform);
  EXPECT_EQ(all.each.read.format, OutputFormat::kLrc);
}

TEST(ParseCommandLine, WhatLrcAndAssCannotTakeIsAUsageError) {
  FakePlatform platform;
  platform.files["in.kar"] = kSong;
  const struct {
    std::vector<std::string> args;
    // A part of the message that only the right refusal contains; the kind alone would not do, as
    // every row stops with kUsage.
    const char* said;
  } cases[] = {
      {{"in.kar", "out.lrc", "--to=shift_jis"}, "LRC files are UTF-8"},
      {{"in.kar", "out.wrd", "--format=ass", "--to", "shift_jis"}, "ASS files are UTF-8"},
      {{"in.kar", "out.lrc", "--colors=0,32"}, "LRC has no colours"},
      {{"in.kar", "out.lrc", "--format=srt"},
       "\"--format=srt\": not a format (wrd, lrc, ass or ultrastar)"},
      {{"in.kar", "out.lrc", "--format=lrc", "--format=lrc"}, "given twice"},
      {{"in.kar", "out.lrc", "--format"},
       "--format: a format, wrd, lrc, ass or ultrastar, must follow it"},
      {{"in.kar", "out.lrc", "--formats=lrc"}, "did you mean --format?"},
  };
  // Giving the same format twice is refused even though the values agree. A shift_jis target is
  // refused whether the format came from the output's extension or from --format.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunStop stop = StopOf([&] { ParseCommandLine(c.args, platform); });
    EXPECT_EQ(stop.fatal, Fatal::kUsage);
    EXPECT_NE(stop.message.find(c.said), std::string::npos) << stop.message;
  }
  // ASS takes the colours, and ASCII is UTF-8.
  EXPECT_EQ(ParseCommandLine({"in.kar", "out.ass", "--colors=0,32", "--to=ascii"}, platform)
                .script.colors.sung,
            32);
}

}  // namespace
}  // namespace lyraskein
