#include <gtest/gtest.h>

#include "binary_runner.h"

namespace {

TEST(Smoke, ConvertsABundledSong) {
  e2e::TempDir dir;
  e2e::RunResult run = e2e::RunBinary({e2e::Fixture("songs/twinkle.txt"), dir / "out.wrd"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(e2e::ReadFile(dir / "out.wrd").starts_with("@WMODE(23);\r\n@LOCATE(1;1);\r\n"));
}

}  // namespace
