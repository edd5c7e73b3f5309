#include "writer/script_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "string_sink.h"

namespace lyraskein {
namespace {

TEST(ModeNumber, IsNinetySixDividedByTheDenominatorLessOne) {
  std::pair<int, int> cases[] = {{1, 95}, {2, 47}, {3, 31}, {4, 23}, {6, 15}, {8, 11},
                                 {16, 5}, {32, 2}, {64, 0}, {96, 0}, {97, -1}, {-4, -25}};
  for (auto [denominator, mode] : cases) EXPECT_EQ(ModeNumber(denominator), mode) << denominator;
}

TEST(LocateLine, GivesTheLineFirstAndTheColumnSecond) {
  char text[64];
  EXPECT_EQ(LocateLine(text, 24, 79), "@LOCATE(24;79);\r\n");
}

TEST(AppendTextLines, ContinuedTextEndsInASemicolonAndOneEndingInItGetsABlank) {
  std::string script;
  StringSink sink(script);
  {
    ScriptBuffer out(sink);
    AppendTextLines(out, Encoding::kShiftJis, "la;", EndingBeforeMore("la;"), true);
    AppendTextLines(out, Encoding::kShiftJis, "mi", EndingBeforeMore("mi"), false);
    out.Flush();
  }
  EXPECT_EQ(script, "la; ;\r\nmi\r\n");
}

}  // namespace
}  // namespace lyraskein
