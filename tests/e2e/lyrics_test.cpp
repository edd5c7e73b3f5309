// LRC and ASS, made by the real binary from real songs: each file is held
// to one the player-style test has read back (tests/player/check_lyrics.py:
// every syllable in order, at its time, and ffmpeg reading the ASS). A
// deliberate change remakes them with
//   lyraskein SONG tests/fixtures/golden/NAME.lrc [...]   (or NAME.ass)
// and needs that test again.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "binary_runner.h"

namespace {

struct LyricsFile {
  std::string input;   // under tests/fixtures
  std::string golden;  // tests/fixtures/golden/GOLDEN, its extension the format's
  std::vector<std::string> switches;
};

void PrintTo(const LyricsFile& file, std::ostream* out) { *out << file.golden; }

class LyricsGolden : public ::testing::TestWithParam<LyricsFile> {};

TEST_P(LyricsGolden, MatchesByteForByte) {
  const LyricsFile& file = GetParam();
  e2e::TempDir dir;
  const std::string output =
      dir / ("song" + std::filesystem::path(file.golden).extension().string());
  std::vector<std::string> args = {e2e::Fixture(file.input), output};
  args.insert(args.end(), file.switches.begin(), file.switches.end());

  const e2e::RunResult run = e2e::RunBinary(args);

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const std::string golden = e2e::ReadFile(e2e::Fixture("golden/" + file.golden));
  ASSERT_FALSE(golden.empty()) << "missing golden file " << file.golden;
  EXPECT_EQ(e2e::ReadFile(output), golden);
}

// A karaoke file in CP1252 and an XF file in Shift_JIS with its readings,
// both written in UTF-8; a Latin-1 karaoke file as ASS in colours of the
// user's choice.
INSTANTIATE_TEST_SUITE_P(
    Songs, LyricsGolden,
    ::testing::Values(LyricsFile{"songs/twinkle.kar", "twinkle.lrc", {}},
                      LyricsFile{"xf/sakura_xf.mid", "sakura_xf.ruby.lrc", {"--ruby"}},
                      LyricsFile{"encodings/negra_sombra_latin1.kar",
                                 "negra_sombra_latin1.ass",
                                 {"--colors=0,34"}}),
    [](const ::testing::TestParamInfo<LyricsFile>& info) {
      std::string name = info.param.golden;
      for (char& c : name) {
        if (c == '.') c = '_';
      }
      return name;
    });

// The one-argument form and a collection name each file after its song, with
// the format's extension; the WRD script is not written.
TEST(LyricsFormat, FormatNamesTheFileBesideTheSong) {
  for (const std::string format : {"lrc", "ass"}) {
    SCOPED_TRACE(format);
    e2e::TempDir dir;
    std::filesystem::copy_file(e2e::Fixture("songs/twinkle.kar"), dir / "twinkle.kar");
    std::filesystem::create_directory(dir / "all");
    std::filesystem::copy_file(e2e::Fixture("songs/twinkle.kar"), dir / "all/twinkle.kar");

    const e2e::RunResult one = e2e::RunBinary({dir / "twinkle.kar", "--format=" + format});
    const e2e::RunResult all = e2e::RunBinary({"--all", dir / "all", "--format", format});

    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(all.status, 0) << all.err;
    const std::string lyrics = e2e::ReadFile(dir / ("twinkle." + format));
    EXPECT_FALSE(lyrics.empty());
    EXPECT_EQ(e2e::ReadFile(dir / ("all/twinkle." + format)), lyrics);
    EXPECT_FALSE(std::filesystem::exists(dir / "twinkle.wrd"));
    EXPECT_FALSE(std::filesystem::exists(dir / "all/twinkle.wrd"));
    // Named with its extension, the same file.
    const e2e::RunResult named = e2e::RunBinary({dir / "twinkle.kar", dir / ("named." + format)});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(e2e::ReadFile(dir / ("named." + format)), lyrics);
  }
}

// An event list has positions in beats, no tempo: asked for LRC or ASS it
// is a wrong command line, and the file already there stays as it was.
TEST(LyricsFormat, AnEventListHasNoTimesToGive) {
  for (const std::vector<std::string>& switches :
       {std::vector<std::string>{}, std::vector<std::string>{"--format=ass"}}) {
    SCOPED_TRACE(testing::PrintToString(switches));
    e2e::TempDir dir;
    e2e::WriteFile(dir / "old.lrc", "[00:01.00]keep me\n");
    std::vector<std::string> args = {e2e::Fixture("songs/twinkle.txt"), dir / "old.lrc"};
    args.insert(args.end(), switches.begin(), switches.end());

    const e2e::RunResult run = e2e::RunBinary(args);

    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("an event list has no tempo"), std::string::npos) << run.err;
    EXPECT_EQ(e2e::ReadFile(dir / "old.lrc"), "[00:01.00]keep me\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

}  // namespace
