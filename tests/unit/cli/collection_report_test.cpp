#include "cli/collection_report.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_platform.h"

namespace lyraskein {
namespace {

TEST(ProgressLine, ShowsCountsFailuresAndTheSongWithinTheWidth) {
  EXPECT_EQ(ProgressLine(5, 10, 0, "a/b.kar", 60), "[##########----------] 5/10  a/b.kar");
  EXPECT_EQ(ProgressLine(0, 3, 2, "x.mid", 60), "[--------------------] 0/3, 2 failed  x.mid");
  // Wide characters take two columns; the name loses its start.
  EXPECT_EQ(ProgressLine(10, 10, 0, "フォルダ/歌の名前.mid", 40),
            "[####################] 10/10  ...前.mid");
  EXPECT_EQ(ProgressLine(1, 2, 0, "a-long-name.kar", 30), "[##########----------] 1/2");
}

// A terminal of any width, for the bar.
class SizedTerminal : public FakePlatform {
 public:
  int TerminalColumns() override { return columns; }
  int columns = 60;
};

TEST(ProgressBar, DrawsOverItselfWithinTheTerminalAndClearsTheLine) {
  SizedTerminal platform;
  ProgressBar bar(platform);
  // The last column is left free: a line that fills it wraps on some terminals.
  bar.Draw(5, 10, 1, "a/b.kar");
  const std::string line = "[##########----------] 5/10, 1 failed  a/b.kar";
  EXPECT_EQ(platform.err, "\r" + line + std::string(59 - line.size(), ' '));
  platform.err.clear();
  bar.Clear();
  EXPECT_EQ(platform.err, "\r" + std::string(59, ' ') + "\r");

  // At least 20 columns are counted on; a line past them loses the song's name.
  platform.columns = 5;
  platform.err.clear();
  bar.Draw(1, 2, 0, "a.kar");
  EXPECT_EQ(platform.err, "\r[##########----------] 1/2");
  platform.err.clear();
  bar.Clear();
  EXPECT_EQ(platform.err, "\r" + std::string(20, ' ') + "\r");
}

}  // namespace
}  // namespace lyraskein
