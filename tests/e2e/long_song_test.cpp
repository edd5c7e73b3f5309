// A song far longer than the fixtures, read from a file and through a pipe,
// its lines in order and shuffled: the script must come out the same, byte
// for byte, as the one worked out beat by beat below.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binary_runner.h"
#include "event_lines.h"

namespace {

using e2e::RunBinary;
using e2e::RunResult;

constexpr int kMeasures = 3000;  // 12,000 event lines, about 400 KB: many read blocks
constexpr int kBeats = 4;

// Every beat of every measure sings "la", in 4/4 without a signature line.
std::string Line(int measure, int beat) { return e2e::Lyric(measure, beat, "la"); }

// The script for that song: width reserve 2, so a screen line takes 38
// beats; every break falls between "la" and "la" and takes a hyphen, except
// after the very last one, and every 24th starts a new page.
std::string ExpectedScript() {
  std::string script = e2e::Mode(23);
  int line = 1, column = 1;
  const int last = kMeasures * kBeats;
  for (int beat = 1; beat <= last; ++beat) {
    script += "@LOCATE(" + std::to_string(line) + ";" + std::to_string(column) + ");\r\n";
    column += 2;
    const bool breaks = column > 76;
    script += breaks && beat != last ? "la-\r\n" : "la\r\n";
    if (breaks) {
      if (++line == 25) {
        script += "@TCLS(1,1,80,25,0,32);\r\n";
        line = 1;
      }
      column = 1;
    }
  }
  return script;
}

std::string InOrder() {
  std::string song;
  for (int m = 1; m <= kMeasures; ++m) {
    for (int b = 1; b <= kBeats; ++b) song += Line(m, b);
  }
  return song;
}

// Beat 1 of every measure, then beat 2 of every measure, and so on: each
// measure comes back after all the others, three times.
std::string BeatByBeat() {
  std::string song;
  for (int b = 1; b <= kBeats; ++b) {
    for (int m = 1; m <= kMeasures; ++m) song += Line(m, b);
  }
  return song;
}

// Last measure first; the measure count then comes from the texts.
std::string Reversed() {
  std::string song;
  for (int m = kMeasures; m >= 1; --m) {
    for (int b = 1; b <= kBeats; ++b) song += Line(m, b);
  }
  return song;
}

TEST(LongSong, SameScriptInOrderAndShuffled) {
  const std::string expected = ExpectedScript();
  const struct {
    const char* name;
    std::string song;
  } cases[] = {{"in order", InOrder()}, {"beat by beat", BeatByBeat()}, {"reversed", Reversed()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    e2e::WriteFile(dir / "song.txt", c.song);
    RunResult run = RunBinary({dir / "song.txt", dir / "song.wrd"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(e2e::ReadFile(dir / "song.wrd") == expected) << "the script differs";
  }
}

// POSIX only: /bin/sh makes the pipe, and /dev/stdin names it.
#ifndef _WIN32
TEST(LongSong, ThroughAPipeAsFromAFile) {
  // `cat` makes the standard input a pipe: no size known beforehand, read block by block.
  RunResult run =
      RunBinary({"-c", "cat | \"$0\" /dev/stdin \"\"", LYRASKEIN_BINARY}, InOrder(), "/bin/sh");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out == ExpectedScript()) << "the script differs";
}
#endif  // _WIN32

}  // namespace
