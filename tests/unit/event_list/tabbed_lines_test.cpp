// The reader cuts fields out of each line as it finds the line's end: the
// fields must be those that SplitField cuts, one after the other.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "event_list/event_list.h"
#include "event_list/tabbed_lines.h"
#include "reading_helpers.h"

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
  for (std::string_view line :
       {"1\t1\t--\t00001:01:000\t\x89\xCC\x8E\x8C\t\tka",
        "1\t2\t3\t4\t5\t6\t7\t8\t9",  // fields past 7 are not looked at
        "\t\t\t\t\t\t\t", "a\tb", "no tab", "\t", "1\t1\t--\t00001:01:000\t\x89\xCC\x8E\x8C"}) {
    EXPECT_EQ(ByTabbedLine(line), BySplitField(line)) << line;
  }
}

TEST(TabbedLine, LineEndsAreNotPartOfAnyField) {
  std::vector<std::string> values;
  ForEachTabbedLine("a\tb\tc\td\te\tf\tg\r\nh\ti\tj\tk\tl\tm\tn\ro\tp\tq\tr\ts\tt\tu\n",
                    [&](const TabbedLine& line) { values.emplace_back(line.Field(7)); });
  EXPECT_EQ(values, (std::vector<std::string>{"g", "n", "u"}));
}

// Lines by the rule itself, byte after byte: the text ends at its first 1A,
// and a line ends at LF, CR LF or a lone CR.
std::vector<std::string> LinesByTheRule(std::string_view text) {
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
    lines.emplace_back(text.substr(start, i - start));
    if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    ++i;
  }
  return lines;
}

TEST(TabbedLine, AgreesWithTheRuleAcrossLongTexts) {
  // Texts of up to 300 bytes drawn from TAB, LF, CR and two other bytes, so
  // that separators fall on and across every place in a 64-byte block; now
  // and then a 1A, which ends the text wherever it falls. In the second
  // shape a line end is one byte in a hundred, so that most lines, and
  // fields in them, run past the 64 bytes the reader looks at for a line at
  // once.
  const char alphabet[] = {'\t', '\n', '\r', 'a', '\x89'};
  const char inLine[] = {'\t', 'a', '\x89'};
  std::uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (const bool longLines : {false, true}) {
    SCOPED_TRACE(longLines ? "lines past 64 bytes" : "separators everywhere");
    for (int round = 0; round < 2000; ++round) {
      std::string text(next() % 300, ' ');
      for (char& c : text) {
        if (!longLines) {
          c = alphabet[next() % (next() % 2 == 0 ? 5 : 3)];
        } else {
          c = next() % 100 == 0 ? alphabet[1 + next() % 2] : inLine[next() % 3];
        }
      }
      if (round % 3 == 0 && !text.empty()) text[next() % text.size()] = '\x1A';
      std::vector<std::string> lines, fields, expectedFields;
      ForEachTabbedLine(text, [&](const TabbedLine& line) {
        lines.emplace_back(line.Text());
        for (int n = 1; n <= TabbedLine::kMostFields; ++n) fields.emplace_back(line.Field(n));
      });
      const std::vector<std::string> expectedLines = LinesByTheRule(text);
      for (const std::string& line : expectedLines) {
        for (const std::string& field : BySplitField(line)) expectedFields.push_back(field);
      }
      ASSERT_EQ(lines, expectedLines) << "round " << round;
      ASSERT_EQ(fields, expectedFields) << "round " << round;
    }
  }
}

TEST(FindLastLineEnd, FindsTheLastLfOrCrWhereverItFalls) {
  // Byte after byte from the end, as the rule says; texts of up to 100
  // bytes, so that the one line end (or none) falls on every place of the
  // 16 bytes looked at together, and of the bytes before them.
  const auto byTheRule = [](std::string_view text) {
    for (std::size_t i = text.size(); i > 0; --i) {
      if (text[i - 1] == '\n' || text[i - 1] == '\r') return i - 1;
    }
    return std::string_view::npos;
  };
  for (std::size_t size = 0; size <= 100; ++size) {
    for (std::size_t at = 0; at <= size; ++at) {
      for (const char end : {'\n', '\r'}) {
        std::string text(size, '\t');
        if (at < size) text[at] = end;
        if (at > 0 && at % 3 == 0) text[at / 3] = '\n' + '\r' - end;  // an earlier one
        SCOPED_TRACE(testing::Message() << size << " bytes, at " << at);
        EXPECT_EQ(FindLastLineEnd(text), byTheRule(text));
      }
    }
  }
  EXPECT_EQ(FindLastLineEnd(std::string(1000, 'x') + "\x1A"), std::string_view::npos);
}

}  // namespace
}  // namespace lyraskein
