// The reader cuts fields out of each line as it finds the line's end: the
// fields must be those that SplitField cuts, one after the other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_list.h"
#include "shared.h"

namespace lyraskein {
namespace {

std::vector<std::string> BySplitField(std::string_view line) {
  std::vector<std::string> fields;
  for (int n = 1; n <= TabbedLine::kMostFields; ++n) fields.emplace_back(SplitField(line));
  return fields;
}

std::vector<std::string> ByTabbedLine(std::string_view text) {
  std::vector<std::string> fields;
  ForEachTabbedLine(text, [&](const TabbedLine& line) {
    EXPECT_EQ(line.Text(), text);
    for (int n = 1; n <= TabbedLine::kMostFields; ++n) fields.emplace_back(line.Field(n));
  });
  return fields;
}

TEST(TabbedLine, CutsFieldsOneToSevenAsSplitFieldDoes) {
  for (std::string_view line : {"1\t1\t--\t00001:01:000\t\x89\xCC\x8E\x8C\t\tka",
                                "1\t2\t3\t4\t5\t6\t7\t8\t9",  // fields past 7 are not looked at
                                "\t\t\t\t\t\t\t", "a\tb", "no tab", "\t",
                                "1\t1\t--\t00001:01:000\t\x89\xCC\x8E\x8C"}) {
    EXPECT_EQ(ByTabbedLine(line), BySplitField(line)) << line;
  }
}

TEST(TabbedLine, LineEndsAreNotPartOfAnyField) {
  std::vector<std::string> values;
  ForEachTabbedLine("a\tb\tc\td\te\tf\tg\r\nh\ti\tj\tk\tl\tm\tn\ro\tp\tq\tr\ts\tt\tu\n",
                    [&](const TabbedLine& line) { values.emplace_back(line.Field(7)); });
  EXPECT_EQ(values, (std::vector<std::string>{"g", "n", "u"}));
}

}  // namespace
}  // namespace lyraskein
