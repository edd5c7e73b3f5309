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

}  // namespace
}  // namespace lyraskein
