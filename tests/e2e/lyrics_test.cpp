// LRC and ASS as the real binary names and refuses them (the files of
// whole songs are rows of tests/fixtures/goldens.txt).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binary_runner.h"

namespace {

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
