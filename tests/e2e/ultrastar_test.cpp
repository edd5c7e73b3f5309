// UltraStar songs as the real binary places, protects and refuses them (the
// files of whole songs are rows of tests/fixtures/goldens.txt).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "midi_bytes.h"

namespace {

namespace fs = std::filesystem;

// The common case: a song beside its event list, NAME.mid and NAME.txt.
// The song goes to a folder of its own, NAME/NAME.txt, in the one-file
// form and under --all alike; the event list stays, byte for byte.
TEST(UltraStarFormat, TheSongGoesToAFolderOfItsOwnAndTheEventListStays) {
  e2e::TempDir dir;
  fs::create_directory(dir / "all");
  for (const fs::path& folder : {dir.path(), fs::path(dir / "all")}) {
    fs::copy_file(e2e::Fixture("songs/twinkle.kar"), folder / "twinkle.kar");
    fs::copy_file(e2e::Fixture("songs/twinkle.txt"), folder / "twinkle.txt");
  }
  const std::string list = e2e::ReadFile(e2e::Fixture("songs/twinkle.txt"));

  const e2e::RunResult one = e2e::RunBinary({dir / "twinkle.kar", "--format=ultrastar"});
  const e2e::RunResult all = e2e::RunBinary({"--all", dir / "all", "--format", "ultrastar"});

  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(all.status, 0) << all.err;
  const std::string song = e2e::ReadFile(dir / "twinkle/twinkle.txt");
  EXPECT_TRUE(song.starts_with("#VERSION:1.1.0\n")) << song;
  EXPECT_NE(song.find("\n#MP3:twinkle.ogg\n#AUDIO:twinkle.ogg\n"), std::string::npos);
  EXPECT_EQ(e2e::ReadFile(dir / "all/twinkle/twinkle.txt"), song);
  for (const fs::path& folder : {dir.path(), fs::path(dir / "all")}) {
    EXPECT_EQ(e2e::ReadFile(folder / "twinkle.txt"), list);
    EXPECT_FALSE(fs::exists(folder / "twinkle.wrd"));
  }
  // Asked again, --all keeps what it wrote; --force writes it again.
  const e2e::RunResult again = e2e::RunBinary({"--all", dir / "all", "--format=ultrastar"});
  EXPECT_NE(again.err.find("1 kept"), std::string::npos) << again.err;
  const e2e::RunResult forced =
      e2e::RunBinary({"--all", dir / "all", "--format=ultrastar", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(e2e::ReadFile(dir / "all/twinkle/twinkle.txt"), song);
}

// A named song file's folder is made where it is missing, one level: a
// missing parent is the system's reason, and nothing is written.
TEST(UltraStarFormat, ANamedSongFilesFolderIsMadeOneLevelDeep) {
  e2e::TempDir dir;
  const e2e::RunResult made = e2e::RunBinary(
      {e2e::Fixture("songs/twinkle.kar"), dir / "Twinkle/Twinkle.txt", "--format=ultrastar"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_NE(e2e::ReadFile(dir / "Twinkle/Twinkle.txt").find("\n#AUDIO:Twinkle.ogg\n"),
            std::string::npos);
  const e2e::RunResult deeper = e2e::RunBinary(
      {e2e::Fixture("songs/twinkle.kar"), dir / "a/b/song.txt", "--format=ultrastar"});
  EXPECT_EQ(deeper.status, 1);
  EXPECT_NE(deeper.err.find("cannot make its folder"), std::string::npos) << deeper.err;
  EXPECT_FALSE(fs::exists(dir / "a"));
}

// A file there that this program did not write is never written over, even
// named as the output or under --force: the event list itself, say.
TEST(UltraStarFormat, AFileItDidNotWriteIsKept) {
  e2e::TempDir dir;
  fs::copy_file(e2e::Fixture("songs/twinkle.kar"), dir / "twinkle.kar");
  fs::copy_file(e2e::Fixture("songs/twinkle.txt"), dir / "twinkle.txt");
  fs::create_directory(dir / "twinkle");
  e2e::WriteFile(dir / "twinkle/twinkle.txt", "#TITLE:My own\n: 0 1 0 mine\nE\n");
  const std::string list = e2e::ReadFile(dir / "twinkle.txt");

  const std::vector<std::vector<std::string>> commands = {
      {dir / "twinkle.kar", "--format=ultrastar"},
      {dir / "twinkle.kar", dir / "twinkle.txt", "--format=ultrastar"},
      {"--all", dir.path().string(), "--format=ultrastar", "--force"},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(testing::PrintToString(args));
    const e2e::RunResult run = e2e::RunBinary(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no UltraStar song lyraskein wrote; it is kept"), std::string::npos)
        << run.err;
  }
  EXPECT_EQ(e2e::ReadFile(dir / "twinkle.txt"), list);
  EXPECT_EQ(e2e::ReadFile(dir / "twinkle/twinkle.txt"), "#TITLE:My own\n: 0 1 0 mine\nE\n");
}

// Nothing to sing: an event list (no tempo, no notes), a song without
// words, one without a note, a --melody on a track that plays none. Each
// a line that says why, status 1, and nothing written.
TEST(UltraStarFormat, WhatCannotBeSungIsRefusedAndNothingWritten) {
  using namespace midi_bytes;
  const struct {
    const char* name;
    std::string song;  // a file's bytes, or empty: the fixture `fixture`
    const char* fixture;
    std::vector<std::string> switches;
    const char* said;
  } cases[] = {
      {"an event list", "", "songs/twinkle.txt", {}, "an event list has neither tempo nor notes"},
      {"no words", "", "songs/test.mid", {}, "no lyric or text event of any track holds a word"},
      {"words but no note",
       Song({Lyric(0, "la") + Lyric(480, "lu")}),
       "",
       {},
       "no track plays a note"},
      {"drums alone",
       Song({Lyric(0, "la") + NoteOnAt(0, 9, 36) + NoteOffAt(480, 9, 36)}),
       "",
       {},
       "no track plays a note"},
      {"a melody where no note is",
       "",
       "songs/twinkle.kar",
       {"--melody=1"},
       "--melody 1: no note is played there"},
      {"a melody with LRC",
       "",
       "songs/twinkle.kar",
       {"--melody=6", "--format=lrc"},
       "--melody names the notes an UltraStar song is sung to"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    const fs::path input =
        dir.path() / (c.song.empty() ? fs::path(c.fixture).filename() : fs::path("song.mid"));
    if (c.song.empty()) {
      fs::copy_file(e2e::Fixture(c.fixture), input);
    } else {
      e2e::WriteFile(input, c.song);
    }
    std::vector<std::string> args = {input.string(), "--format=ultrastar"};
    if (c.switches.size() == 2) args.pop_back();
    args.insert(args.end(), c.switches.begin(), c.switches.end());

    const e2e::RunResult run = e2e::RunBinary(args);

    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1) << "something written";
  }
}

// --melody names the line; the same notes from a channel of it. A song sung
// to another line has its syllables free, and says how many.
TEST(UltraStarFormat, MelodyNamesTheLineAndFewMatchesAreTold) {
  e2e::TempDir dir;
  fs::copy_file(e2e::Fixture("songs/twinkle.kar"), dir / "twinkle.kar");
  const std::string chosen = (e2e::RunBinary({dir / "twinkle.kar", "--format=ultrastar"}),
                              e2e::ReadFile(dir / "twinkle/twinkle.txt"));
  for (const std::string melody : {"6", "6:16"}) {
    SCOPED_TRACE(melody);
    const e2e::RunResult run = e2e::RunBinary({dir / "twinkle.kar", "--melody", melody});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(e2e::ReadFile(dir / "twinkle/twinkle.txt"), chosen);
  }
  // The arpeggio starts a note at 62 of the 84 syllables only.
  const e2e::RunResult other = e2e::RunBinary({dir / "twinkle.kar", "--melody=4"});
  EXPECT_EQ(other.status, 0);
  EXPECT_NE(other.err.find(" of 84 syllables have no melody note under them and are freestyle"),
            std::string::npos)
      << other.err;
}

}  // namespace
