// The karaoke display and the choice of script, made by the real binary
// (the scripts of whole songs are rows of tests/fixtures/goldens.txt).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "midi_bytes.h"

namespace {

// Runs the real binary on a song built in memory or taken from the fixtures, then checks its exit
// status, its messages and the script it leaves. The first test spells out a whole karaoke script
// line by line; those on the choice of script compare with golden files, for single songs and for
// a folder. Wrong switches must end in status 1 with no script in the temporary folder. The helper
// here repeats a text, so that the long title in the song and its pieces in the expected script
// come from the same syllables.
std::string Times(int count, const std::string& text) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

TEST(KaraokeScript, AJapaneseTitleWiderThanTheScreenTakesTwoRowsAndMovesTheWordsDown) {
  // A karaoke file in Shift_JIS named by an "@T" text of 51 characters
  // (さくら 17 times, 102 columns), sung a quarter note a syllable.
  const std::string sa = "\x82\xB3", ku = "\x82\xAD", ra = "\x82\xE7";
  const std::string sakura = sa + ku + ra;
  // The title and the first syllable both stand at the start of the song; each 480 is the wait
  // after the syllable before it.
  const std::string song =
      midi_bytes::Song({midi_bytes::Text(0, "@T" + Times(17, sakura)) + midi_bytes::Lyric(0, sa) +
                        midi_bytes::Lyric(480, ku) + midi_bytes::Lyric(480, ra)});
  e2e::TempDir dir;
  e2e::WriteFile(dir / "sakura.kar", song);

  e2e::RunResult run = e2e::RunBinary({dir / "sakura.kar", dir / "sakura.wrd", "--karaoke"});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Row 1 holds 13 of them (78 columns: a 40th character would reach
  // column 80), row 2 the other 4; the words start on row 4.
  const std::vector<std::string> lines = {
      "@WMODE(5);",
      "@LOCATE(1;1);",
      "@COLOR(0);",
      Times(13, sakura) + ";",
      "@LOCATE(2;1);",
      Times(4, sakura) + ";",
      "@LOCATE(4;1);",
      sa + ";",
      ku + ";",
      ra + ";",
      "@LOCATE(4;1);",
      "@COLOR(31);",
      sa + ";",
      "@LOCATE(17;1);",
      "@COLOR(8);",
      "",
      "",
      "",
      "",
      "@LOCATE(4;3);",
      "@COLOR(0);",
      "@COLOR(31);",
      ku + ";",
      "@LOCATE(17;1);",
      "@COLOR(8);",
      "",
      "",
      "",
      "",
      "@LOCATE(4;5);",
      "@COLOR(0);",
      "@COLOR(31);",
      ra + ";",
      "@LOCATE(17;1);",
      "@COLOR(8);",
  };
  // Every entry gets its own line end, so each "" in the list is a bare CRLF in the script. The
  // words are first written whole in colour 0, then each syllable again in colour 31 at its own
  // place: columns 1, 3 and 5, as a kana is two columns wide.
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_EQ(e2e::ReadFile(dir / "sakura.wrd"), expected);
}

TEST(KaraokeScript, ColoursOtherThanTheSafeOnesAreAUsageError) {
  e2e::TempDir dir;
  // The display is asked for here, so what is refused is the pair of colours itself, not its use
  // without a display.
  e2e::RunResult run = e2e::RunBinary(
      {e2e::Fixture("songs/twinkle.kar"), dir / "song.wrd", "--karaoke", "--colors=0,7"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("\"--colors=0,7\": not two colours WAITING,SUNG"), std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "song.wrd"));
}

// A song (MIDI, karaoke or RMID file) gets the karaoke display unless
// --plain says otherwise; an event list gets the words beat by beat unless
// --karaoke says otherwise.
TEST(ScriptKind, ASongGetsTheKaraokeDisplayAndPlainGivesTheWordsBeatByBeat) {
  const std::string karaoke = e2e::ReadFile(e2e::Fixture("golden/twinkle.karaoke.wrd"));
  const std::string plain = e2e::ReadFile(e2e::Fixture("golden/twinkle.kar.wrd"));
  const std::string listPlain = e2e::ReadFile(e2e::Fixture("golden/twinkle.wrd"));
  // Each case points at one of the three strings above, which must outlive the table. The event
  // list read with /kar must give the karaoke file's plain script, and without it the list's own.
  // The slash spellings in mixed case stand for the same switch as --plain.
  const struct {
    std::string input;
    std::vector<std::string> switches;
    const std::string* script;
  } cases[] = {
      {"songs/twinkle.kar", {}, &karaoke},       {"songs/twinkle.kar", {"--plain"}, &plain},
      {"songs/twinkle.kar", {"/Plain"}, &plain}, {"songs/twinkle.txt", {"/kar", "/PLAIN"}, &plain},
      {"songs/twinkle.txt", {}, &listPlain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " " + testing::PrintToString(c.switches));
    e2e::TempDir dir;
    std::vector<std::string> args = {e2e::Fixture(c.input), dir / "song.wrd"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    const e2e::RunResult run = e2e::RunBinary(args);
    EXPECT_EQ(run.status, 0) << run.err;
    // Compared inside EXPECT_TRUE so that a failure prints the short message, not two whole
    // scripts.
    EXPECT_TRUE(e2e::ReadFile(dir / "song.wrd") == *c.script) << "not the script expected";
  }
}

TEST(ScriptKind, ACollectionsSongsGetTheKaraokeDisplayUnlessPlainSaysOtherwise) {
  for (const bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "--plain" : "by default");
    e2e::TempDir dir;
    // The song is copied because --all writes the script beside it, as twinkle.wrd, and the
    // fixtures must stay as they are.
    std::filesystem::copy_file(e2e::Fixture("songs/twinkle.kar"), dir / "twinkle.kar");
    std::vector<std::string> args = {"--all", dir.path().string()};
    if (plain) args.push_back("--plain");
    const e2e::RunResult run = e2e::RunBinary(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string golden = plain ? "golden/twinkle.kar.wrd" : "golden/twinkle.karaoke.wrd";
    EXPECT_TRUE(e2e::ReadFile(dir / "twinkle.wrd") == e2e::ReadFile(e2e::Fixture(golden)))
        << "not the script expected";
  }
}

TEST(ScriptKind, ColoursForAnEventListWithoutTheDisplayAreAUsageError) {
  e2e::TempDir dir;
  const e2e::RunResult run =
      e2e::RunBinary({e2e::Fixture("songs/twinkle.txt"), dir / "song.wrd", "--colors=0,34"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("--colors= colours the karaoke display, which an event list gets with "
                         "--karaoke"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "song.wrd"));
  // Asking for both kinds of script at once is refused too. The folder is the one used above, so
  // the last check holds only if neither run left a script.
  const e2e::RunResult both =
      e2e::RunBinary({e2e::Fixture("songs/twinkle.kar"), dir / "song.wrd", "--plain", "--karaoke"});
  EXPECT_EQ(both.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "song.wrd"));
}

}  // namespace
