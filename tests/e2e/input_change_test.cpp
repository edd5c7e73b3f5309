// An input file cut short by another process while the real binary converts
// it: whenever the cut comes, the run ends with the script of the whole file
// or of the cut one (the cut came after the run or before it), or with
// status 217, the report and no script; never by a signal.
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

TEST(InputChange, AFileCutShortDuringTheRunEndsInAReportNeverASignal) {
  e2e::TempDir dir;
  const std::string list = LargeEventList();
  e2e::WriteFile(dir / "song.txt", list);
  constexpr int kCutSize = 1000;
  e2e::WriteFile(dir / "cut.txt", list.substr(0, kCutSize));
  ASSERT_EQ(e2e::RunLyraskein({dir / "cut.txt", dir / "cut.wrd"}).status, 0);
  ASSERT_EQ(e2e::RunLyraskein({dir / "song.txt", dir / "song.wrd"}).status, 0);
  const std::string cutScript = e2e::ReadFile(dir / "cut.wrd");
  const std::string script = e2e::ReadFile(dir / "song.wrd");
  for (int delayMs : {0, 2, 5, 10, 20, 40, 80}) {
    SCOPED_TRACE("cut after " + std::to_string(delayMs) + " ms");
    e2e::WriteFile(dir / "song.txt", list);
    std::filesystem::remove(dir / "song.wrd");
    std::thread cutter([&dir, delayMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      ASSERT_EQ(::truncate((dir / "song.txt").c_str(), kCutSize), 0);
    });
    const e2e::RunResult run = e2e::RunLyraskein({dir / "song.txt", dir / "song.wrd"});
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

}  // namespace
#endif  // _WIN32
