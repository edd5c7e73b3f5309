// File names as users give them: Japanese names for the song and the script,
// and the null device. On Windows the names reach the program in UTF-16, and
// the Shift_JIS spelling of 表 ends in a backslash byte, which a program
// reading its arguments in the ANSI code page takes for a folder separator.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "binary_runner.h"

namespace {

namespace fs = std::filesystem;

TEST(FileName, JapaneseNamesForTheSongAndTheScript) {
  e2e::TempDir dir;
  const fs::path folder = dir.path() / fs::path(u8"歌詞表示");
  const fs::path song = folder / fs::path(u8"きらきら星.txt");
  const fs::path script = folder / fs::path(u8"表示ソフト.wrd");
  fs::create_directory(folder);
  e2e::WriteFile(song, e2e::ReadFile(e2e::Fixture("songs/twinkle.txt")));

  e2e::RunResult run = e2e::RunBinary({e2e::Utf8(song), e2e::Utf8(script)});

  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(e2e::ReadFile(script), e2e::ReadFile(e2e::Fixture("golden/twinkle.wrd")));
  std::set<fs::path> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    entries.insert(entry.path().filename());
  }
  EXPECT_EQ(entries, (std::set<fs::path>{song.filename(), script.filename()}));
}

TEST(FileName, NullDeviceAsTheInputHasNoLyrics) {
  e2e::TempDir dir;
  e2e::RunResult run = e2e::RunBinary({e2e::kNullDevice, dir / "song.wrd"});
  EXPECT_EQ(run.status, 1);
  // 入力ファイルが違うか、歌詞がないようです。
  EXPECT_EQ(run.out,
            "\x93\xFC\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x88\xE1"
            "\x82\xA4\x82\xA9\x81\x41\x89\xCC\x8E\x8C\x82\xAA\x82\xC8\x82\xA2"
            "\x82\xE6\x82\xA4\x82\xC5\x82\xB7\x81\x42\x0D\x0A");
  EXPECT_FALSE(fs::exists(dir.path() / "song.wrd"));
}

}  // namespace
