#include "cli/stop_outcome.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/stop.h"
#include "cli/command_line.h"
#include "cli/run_control.h"
#include "event_line.h"
#include "fake_platform.h"
#include "midi_bytes.h"

namespace lyraskein {
namespace {

RunStop FatalOf(Fatal which, std::string message = {}) {
  return RunStop{RunStop::Kind::kFatal, which, Failure::kInvalidNumber, std::move(message),
                 kNoOffset};
}

RunStop UnexpectedOf(Failure kind, std::string message, std::int64_t offset = kNoOffset) {
  return RunStop{RunStop::Kind::kUnexpected, Fatal::kUsage, kind, std::move(message), offset};
}

TEST(OutcomeOf, EachStopHasItsStatusLineAndMessage) {
  struct Case {
    const char* name;
    RunStop stop;
    std::string inputPath;  // empty: the command line was being read
    std::int64_t line;      // of the list at fault; 0 for none
    int status;
    std::string report;
    std::optional<Fatal> message;
    SongEnd songEnd;
  };
  const std::vector<Case> cases = {
      {"usage alone", FatalOf(Fatal::kUsage), "", 0, 1, "", Fatal::kUsage, SongEnd::kDamaged},
      {"usage, the command line", FatalOf(Fatal::kUsage, "\"x\": not a switch"), "", 0, 1,
       "\"x\": not a switch; see lyraskein --help", Fatal::kUsage, SongEnd::kDamaged},
      {"usage, the song", FatalOf(Fatal::kUsage, "--track 5: the file has 1 track"), "a.kar", 0, 1,
       "a.kar: --track 5: the file has 1 track; see lyraskein --help", Fatal::kUsage,
       SongEnd::kDamaged},
      {"no lyrics", FatalOf(Fatal::kNoLyrics), "a.kar", 0, 1,
       "a.kar: nothing to convert: no lyric, text or time-signature event", Fatal::kNoLyrics,
       SongEnd::kNoWords},
      {"no lyrics, the reader's words",
       FatalOf(Fatal::kNoLyrics,
               "nothing to convert: no lyric or text event of any track holds a word"),
       "a.kar", 0, 1, "a.kar: nothing to convert: no lyric or text event of any track holds a word",
       Fatal::kNoLyrics, SongEnd::kNoWords},
      {"write error",
       FatalOf(Fatal::kWriteError, "a.wrd: cannot create the script: Permission denied"), "a.kar",
       0, 1, "a.wrd: cannot create the script: Permission denied", Fatal::kWriteError,
       SongEnd::kNotWritten},
      {"unexpected, a line of the list",
       UnexpectedOf(Failure::kInvalidNumber, "\"0000x\" is an invalid integer", 10), "a.txt", 2,
       217, "a.txt:2: invalid number: \"0000x\" is an invalid integer", std::nullopt,
       SongEnd::kDamaged},
      {"unexpected, no line", UnexpectedOf(Failure::kInvalidNumber, "\"x\"", 10), "a.txt", 0, 217,
       "invalid number: \"x\"", std::nullopt, SongEnd::kDamaged},
      {"invalid MIDI file", UnexpectedOf(Failure::kInvalidMidiFile, "no MTrk chunk"), "a.mid", 0,
       217, "a.mid: invalid MIDI file: no MTrk chunk", std::nullopt, SongEnd::kDamaged},
      {"cannot write", UnexpectedOf(Failure::kCannotWriteOutput, "a.wrd: No space left on device"),
       "a.kar", 0, 217, "cannot write output: a.wrd: No space left on device", std::nullopt,
       SongEnd::kNotWritten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StopOutcome outcome = OutcomeOf(c.stop, c.inputPath, c.line);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.report, c.report);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.songEnd, c.songEnd);
  }
}

// The words each kind is reported in are the program's own, kept as they
// have always been.
TEST(OutcomeOf, EveryUnexpectedKindHasItsOwnWords) {
  const std::pair<Failure, const char*> kinds[] = {
      {Failure::kInvalidNumber, "invalid number"},
      {Failure::kInvalidMidiFile, "invalid MIDI file"},
      {Failure::kInvalidUstFile, "invalid UST file"},
      {Failure::kInvalidTimeSignature, "invalid time signature"},
      {Failure::kMeasureOutOfRange, "measure out of range"},
      {Failure::kBeatOutOfRange, "beat out of range"},
      {Failure::kNumeratorOutOfRange, "numerator out of range"},
      {Failure::kDivisionByZero, "division by zero"},
      {Failure::kCannotReadInput, "cannot read input"},
      {Failure::kCannotWriteOutput, "cannot write output"},
      {Failure::kCannotConvert, "cannot convert"},
  };
  for (const auto& [kind, words] : kinds) {
    SCOPED_TRACE(words);
    const StopOutcome outcome = OutcomeOf(UnexpectedOf(kind, "why"), "a.kar");
    const std::string where = kind == Failure::kInvalidMidiFile ? "a.kar: " : "";
    EXPECT_EQ(outcome.report, where + words + ": why");
    EXPECT_EQ(outcome.songEnd,
              kind == Failure::kCannotWriteOutput ? SongEnd::kNotWritten : SongEnd::kDamaged);
  }
}

template <typename Exception>
StopOutcome OutcomeOfThrown(const Exception& thrown) {
  try {
    throw thrown;
  } catch (...) {
    return CaughtOutcome("a.kar");
  }
}

TEST(CaughtOutcome, TakesStopsAndStandardExceptionsAndPassesOthersOn) {
  const StopOutcome stop = OutcomeOfThrown(FatalOf(Fatal::kNoLyrics));
  EXPECT_EQ(stop.report, "a.kar: nothing to convert: no lyric, text or time-signature event");
  EXPECT_EQ(stop.status, 1);

  const StopOutcome inLine =
      OutcomeOfThrown(StopInLine{UnexpectedOf(Failure::kBeatOutOfRange, "beat \"00\"", 40), 3});
  EXPECT_EQ(inLine.report, "a.kar:3: beat out of range: beat \"00\"");
  EXPECT_EQ(inLine.status, 217);

  const StopOutcome memory = OutcomeOfThrown(std::bad_alloc());
  EXPECT_EQ(memory.status, 217);
  EXPECT_EQ(memory.report, "out of memory: the input is too large");
  EXPECT_EQ(memory.message, std::nullopt);
  EXPECT_EQ(memory.songEnd, SongEnd::kDamaged);

  const StopOutcome internal = OutcomeOfThrown(std::logic_error("bad state"));
  EXPECT_EQ(internal.status, 217);
  EXPECT_EQ(internal.report, "internal error: bad state");
  EXPECT_EQ(internal.songEnd, SongEnd::kDamaged);

  EXPECT_THROW(OutcomeOfThrown(42), int);
}

// The one-file form and a song of a collection fail in the same words; the
// collection's line names the song where the one-file form's does not.
TEST(OutcomeOf, TheOneFileFormAndTheCollectionSayTheSame) {
  const std::string song = event_lines::EventLine("00001:01:000", kKindLyric, "ab");
  const std::string midi = midi_bytes::Song({midi_bytes::Lyric(0, "la")});
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> args;
    bool failWrites;
    SongEnd songEnd;
  };
  const std::vector<Case> cases = {
      {"damaged",
       event_lines::EventLine("0000x:01:000", kKindLyric, "ab"),
       {"in.kar", "out.wrd"},
       false,
       SongEnd::kDamaged},
      {"no words", "", {"in.kar", "out.wrd"}, false, SongEnd::kNoWords},
      {"a track it lacks", midi, {"in.kar", "out.wrd", "--track", "5"}, false, SongEnd::kDamaged},
      {"cannot create", song, {"in.kar", "locked/out.wrd"}, false, SongEnd::kNotWritten},
      {"cannot write", song, {"in.kar", "out.wrd"}, true, SongEnd::kNotWritten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform oneFile;
    oneFile.files["in.kar"] = c.input;
    oneFile.readOnlyFolders = {"locked"};
    oneFile.failWrites = c.failWrites;
    RunLyraskein(c.args, oneFile);
    ASSERT_TRUE(oneFile.err.starts_with("lyraskein: ")) << oneFile.err;
    ASSERT_TRUE(oneFile.err.ends_with("\n")) << oneFile.err;
    const std::string line = oneFile.err.substr(11, oneFile.err.size() - 12);

    FakePlatform many;
    many.files["in.kar"] = c.input;
    many.readOnlyFolders = {"locked"};
    many.failWrites = c.failWrites;
    const SongOutcome outcome = ConvertSong(ParseCommandLine(c.args, many), many);
    EXPECT_EQ(outcome.kind, c.songEnd);
    EXPECT_EQ(outcome.report, line.starts_with("in.kar:") ? line : "in.kar: " + line);
    EXPECT_EQ(outcome.script, nullptr);
  }
}

}  // namespace
}  // namespace lyraskein
