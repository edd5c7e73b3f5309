// Every input kept in fuzz/regressions (malformed numbers, positions out of
// order or out of range, the largest script two lines can ask for, and any
// input that once broke the program) run through the real binary: each run
// ends with status 0, 1 or 217, never by a signal, and says why on the right
// stream; LRC and ASS, whatever bytes the song's words hold, end their lines
// with LF alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "binary_runner.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> RegressionInputs() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(LYRASKEIN_SOURCE_DIR) / "fuzz" / "regressions")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FuzzInput : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzInput, EndsWithOwnStatus) {
  // As the fuzzer reads it: the first byte picks the switches (its lowest
  // bit /nohyphen, the next /kar; the rest, v, the words' set by v % 5, the
  // karaoke display by v / 5 % 2, /ruby by v / 10 % 2, and WRD, LRC, ASS or
  // UltraStar by v / 20 % 4), the rest is the input.
  const std::string kept =
      e2e::ReadFile(fs::path(LYRASKEIN_SOURCE_DIR) / "fuzz" / "regressions" / GetParam());
  ASSERT_FALSE(kept.empty());
  e2e::TempDir dir;
  e2e::WriteFile(dir / "input.txt", kept.substr(1));
  const auto switches = static_cast<unsigned char>(kept[0]);
  static const char* const kFormat[] = {nullptr, "lrc", "ass", "ultrastar"};
  const char* format = kFormat[(switches >> 2) / 20 % 4];
  const bool ultraStar = format != nullptr && std::string_view(format) == "ultrastar";
  // A script may be large (the largest two lines ask for); lyrics are read.
  const std::string output = format == nullptr ? e2e::kNullDevice
                             : ultraStar       ? dir / "lyrics.txt"
                                               : dir / (std::string("lyrics.") + format);
  std::vector<std::string> args{dir / "input.txt", output};
  if (switches & 1) args.push_back("/nohyphen");
  if (switches & 2) args.push_back("/kar");
  static const char* const kFrom[] = {nullptr, "--from=shift_jis", "--from=utf-8", "--from=cp1252",
                                      "--from=latin1"};
  if (const char* from = kFrom[(switches >> 2) % 5]) args.push_back(from);
  if ((switches >> 2) / 5 % 2 != 0) args.push_back("--karaoke");
  if ((switches >> 2) / 10 % 2 != 0) args.push_back("--ruby");
  if (format != nullptr) args.push_back(std::string("--format=") + format);

  e2e::RunResult run = e2e::RunBinary(args);

  switch (run.status) {
    case 0: {
      EXPECT_EQ(run.out, "");
      // Nothing, or what a lenient reading of a damaged MIDI file passed over.
      std::istringstream lines(run.err);
      for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.starts_with("lyraskein: " + dir / "input.txt" + ": byte ") ||
                    (format != nullptr && line.find(" became \"?\"") != std::string::npos) ||
                    (ultraStar && line.find(" are freestyle (F)") != std::string::npos))
            << line;
      }
      if (format != nullptr) {
        const std::string lyrics = e2e::ReadFile(output);
        EXPECT_TRUE(lyrics.ends_with("\n"));
        EXPECT_EQ(lyrics.find('\r'), std::string::npos);
      }
      break;
    }
    case 1:
      EXPECT_TRUE(run.out.ends_with("\r\n")) << run.out;
      EXPECT_TRUE(run.err.starts_with("lyraskein: ")) << run.err;
      break;
    case 217:
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(run.err.starts_with("lyraskein: ")) << run.err;
      break;
    default:
      ADD_FAILURE() << "status " << run.status << " (-1: a signal)\n" << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzInput, ::testing::ValuesIn(RegressionInputs()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param.substr(0, info.param.rfind('.'));
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

}  // namespace
