// An input file, an event list or a MIDI file, cut short by another process
// while the real binary converts it: whenever the cut comes, the run ends with the script of the
// whole file or of the cut one (the cut came after the run or before it), or with status 217, the
// report and no script; never by a signal.
#include <gtest/gtest.h>

// POSIX only: the input is mapped there, and another process may cut a file
// the run holds; Windows refuses to shorten a file that is open.
#ifndef _WIN32
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "binary_runner.h"
#include "event_lines.h"
#include "midi_bytes.h"

namespace {

// Some 18 MB of lyric lines over 99,999 measures: long enough to be cut
// while it is read or written.
std::string LargeEventList() {
  std::string list;
  for (int m = 1; m <= 99999; ++m) {
    for (int beat = 1; beat <= 4; ++beat) list += e2e::Lyric(m, beat, "la");
  }
  return list;
}

// Converts `bytes`, saved as `name`, while another thread cuts the file to
// its first 1,000 bytes after a delay, for each of several delays.
void ConvertWhileCut(const std::string& name, const std::string& bytes) {
  e2e::TempDir dir;
  const std::filesystem::path input = dir / name;
  const std::filesystem::path cutInput = dir / ("cut-" + name);
  constexpr int kCutSize = 1000;
  e2e::WriteFile(input, bytes);
  e2e::WriteFile(cutInput, bytes.substr(0, kCutSize));
  ASSERT_EQ(e2e::RunBinary({cutInput, dir / "cut.wrd"}).status, 0);
  ASSERT_EQ(e2e::RunBinary({input, dir / "song.wrd"}).status, 0);
  const std::string cutScript = e2e::ReadFile(dir / "cut.wrd");
  const std::string script = e2e::ReadFile(dir / "song.wrd");
  for (int delayMs : {0, 2, 5, 10, 20, 40, 80}) {
    SCOPED_TRACE("cut after " + std::to_string(delayMs) + " ms");
    e2e::WriteFile(input, bytes);
    std::filesystem::remove(dir / "song.wrd");
    std::thread cutter([&input, delayMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      ASSERT_EQ(::truncate(input.c_str(), kCutSize), 0);
    });
    const e2e::RunResult run = e2e::RunBinary({input, dir / "song.wrd"});
    cutter.join();
    ASSERT_NE(run.status, -1) << "ended by a signal";
    if (run.status == 0) {
      const std::string written = e2e::ReadFile(dir / "song.wrd");
      EXPECT_TRUE(written == script || written == cutScript) << "a script of neither file";
    } else {
      EXPECT_EQ(run.status, 217) << run.err;
      EXPECT_NE(run.err.find("changed while it was read"), std::string::npos) << run.err;
      EXPECT_FALSE(std::filesystem::exists(dir / "song.wrd"));
    }
  }
}

TEST(InputChange, AnEventListCutShortDuringTheRunEndsInAReportNeverASignal) {
  ConvertWhileCut("song.txt", LargeEventList());
}

TEST(InputChange, AMidiFileCutShortDuringTheRunEndsInAReportNeverASignal) {
  ConvertWhileCut("song.mid", midi_bytes::LargeSong(99999));
}

}  // namespace
#endif  // _WIN32
