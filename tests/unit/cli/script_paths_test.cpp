#include "cli/script_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lyraskein {
namespace {

TEST(ScriptPathBeside, ReplacesTheExtensionInTheInputsFolder) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"song.kar", "song.wrd"},
      {"song.txt", "song.wrd"},
      {"dir/song.mid", "dir/song.wrd"},
      {"song", "song.wrd"},
      {"my.songs/song", "my.songs/song.wrd"},
      {"song.", "song.wrd"},
      {".hidden", ".hidden.wrd"},
      {"dir/.hidden", "dir/.hidden.wrd"},
      {"a.b.kar", "a.b.wrd"},
      {"song.wrd", "song.wrd"},  // the run then refuses to write over its input
  };
  for (const auto& [input, script] : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(ScriptPathBeside(input), script);
  }
  EXPECT_EQ(ScriptPathBeside("dir/song.kar", OutputFormat::kLrc), "dir/song.lrc");
  EXPECT_EQ(ScriptPathBeside("dir/song", OutputFormat::kAss), "dir/song.ass");
}

// An UltraStar song takes a folder of its own, never the event list's name.
TEST(ScriptPathBeside, AnUltraStarSongInAFolderOfItsOwn) {
  const struct {
    const char* input;
    const char* song;
  } cases[] = {{"song.kar", "song/song.txt"},
               {"dir/song.mid", "dir/song/song.txt"},
               {"dir/song", "dir/song/song.txt"},
               {"dir/.hidden", "dir/.hidden/.hidden.txt"},
               {"C:\\songs\\song.kar", "C:\\songs\\song/song.txt"}};
  for (const auto& [input, song] : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(ScriptPathBeside(input, OutputFormat::kUltraStar), song);
  }
}

}  // namespace
}  // namespace lyraskein
