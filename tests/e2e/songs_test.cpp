// Every bundled song converts to its golden script, byte for byte.
//
// The golden scripts in tests/fixtures/golden/ were made by this program and
// read against the event lists before they were kept: the meter of the
// intros, each syllable at its measure and beat, the hyphens at line breaks,
// the blank after a text ending in ";". A deliberate change of the output
// remakes them with
//   lyraskein tests/fixtures/songs/NAME.txt tests/fixtures/golden/NAME.wrd
// (the .nohyphen ones with /nohyphen after it, the .kar ones with /kar: the
// song's own lines, read against a rendering of the pages) and needs the
// same reading again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "binary_runner.h"

namespace {

struct Song {
  std::string name;    // tests/fixtures/songs/NAME.txt
  std::string golden;  // tests/fixtures/golden/GOLDEN.wrd
  bool noHyphen;
  bool karaoke = false;
};

// Every song of the fixtures, so that a new one can't go without its golden
// script; one with hyphens once more under the switch; and in the songs' own
// lines, one with verses and one with new lines inside beats.
std::vector<Song> Songs() {
  std::vector<Song> songs;
  for (const auto& entry : std::filesystem::directory_iterator(e2e::Fixture("songs"))) {
    if (entry.path().extension() != ".txt") continue;
    const std::string name = entry.path().stem().string();
    songs.push_back({name, name, false});
  }
  std::sort(songs.begin(), songs.end(),
            [](const Song& a, const Song& b) { return a.name < b.name; });
  songs.push_back({"mozart_konigdernacht", "mozart_konigdernacht.nohyphen", true});
  songs.push_back({"twinkle", "twinkle.kar", false, true});
  songs.push_back({"schubert_avemaria", "schubert_avemaria.kar", false, true});
  return songs;
}

void PrintTo(const Song& song, std::ostream* out) { *out << song.golden; }

class GoldenScript : public ::testing::TestWithParam<Song> {};

TEST_P(GoldenScript, MatchesByteForByte) {
  const Song& song = GetParam();
  e2e::TempDir dir;
  std::vector<std::string> args = {e2e::Fixture("songs/" + song.name + ".txt"), dir / "song.wrd"};
  if (song.noHyphen) args.push_back("/nohyphen");
  if (song.karaoke) args.push_back("/kar");

  e2e::RunResult run = e2e::RunBinary(args);

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const std::string golden = e2e::ReadFile(e2e::Fixture("golden/" + song.golden + ".wrd"));
  ASSERT_FALSE(golden.empty()) << "missing golden script " << song.golden;
  EXPECT_EQ(e2e::ReadFile(dir / "song.wrd"), golden);
}

INSTANTIATE_TEST_SUITE_P(Songs, GoldenScript, ::testing::ValuesIn(Songs()),
                         [](const ::testing::TestParamInfo<Song>& info) {
                           std::string name = info.param.golden;
                           for (char& c : name) {
                             if (c == '.') c = '_';
                           }
                           return name;
                         });

}  // namespace
