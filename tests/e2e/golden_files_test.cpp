// Every row of tests/fixtures/goldens.txt: the real binary converts the
// row's input with its switches to the row's golden file, byte for byte.
// tests/remake_goldens.sh reads the same list to make them again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "binary_runner.h"

namespace {

struct GoldenRow {
  std::string input;   // under tests/fixtures
  std::string golden;  // under tests/fixtures/golden, its extension the format's
  std::vector<std::string> switches;
};

// The rows of the list, in its order; a line of fewer than two words is a
// note, as are blank lines and those starting with "#".
std::vector<GoldenRow> GoldenRows() {
  std::ifstream list(e2e::Fixture("goldens.txt"));
  std::vector<GoldenRow> rows;
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    GoldenRow row;
    if (!(words >> row.input >> row.golden)) continue;
    for (std::string word; words >> word;) row.switches.push_back(word);
    rows.push_back(row);
  }
  return rows;
}

void PrintTo(const GoldenRow& row, std::ostream* out) { *out << row.golden; }

class GoldenFile : public ::testing::TestWithParam<GoldenRow> {};

TEST_P(GoldenFile, MatchesByteForByte) {
  const GoldenRow& row = GetParam();
  e2e::TempDir dir;
  const std::string output =
      dir / ("song" + std::filesystem::path(row.golden).extension().string());
  std::vector<std::string> args = {e2e::Fixture(row.input), output};
  args.insert(args.end(), row.switches.begin(), row.switches.end());

  const e2e::RunResult run = e2e::RunBinary(args);

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const std::string golden = e2e::ReadFile(e2e::Fixture("golden/" + row.golden));
  ASSERT_FALSE(golden.empty()) << "missing golden file " << row.golden;
  EXPECT_EQ(e2e::ReadFile(output), golden);
}

INSTANTIATE_TEST_SUITE_P(Goldens, GoldenFile, ::testing::ValuesIn(GoldenRows()),
                         [](const ::testing::TestParamInfo<GoldenRow>& info) {
                           std::string name = info.param.golden;
                           for (char& c : name) {
                             if (c == '.') c = '_';
                           }
                           return name;
                         });

// A new event list can't go without its golden script, and no golden file
// stays on once its row is gone (nothing would hold it to the program).
TEST(GoldenList, EveryEventListHasItsRowAndEveryGoldenFileOneRow) {
  const std::vector<GoldenRow> rows = GoldenRows();
  ASSERT_FALSE(rows.empty()) << "no rows read from " << e2e::Fixture("goldens.txt");
  for (const auto& entry : std::filesystem::directory_iterator(e2e::Fixture("songs"))) {
    if (entry.path().extension() != ".txt") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&name](const GoldenRow& row) {
      return row.input == "songs/" + name + ".txt" && row.golden == name + ".wrd" &&
             row.switches.empty();
    }));
  }
  for (const auto& entry : std::filesystem::directory_iterator(e2e::Fixture("golden"))) {
    const std::string golden = entry.path().filename().string();
    SCOPED_TRACE(golden);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [&golden](const GoldenRow& row) { return row.golden == golden; }),
              1);
  }
}

}  // namespace
