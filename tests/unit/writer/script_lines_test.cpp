/*
 * Checks the arithmetic of a mode number and the exact bytes of script lines. The line tests
 * append to a ScriptBuffer that writes through a StringSink into a string, flush it, and only then
 * compare the string. ModeNumber is tested alone and also supplies the argument of one @WMODE
 * case.
 */
#include "writer/script_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "string_sink.h"

namespace lyraskein {
namespace {

TEST(ModeNumber, IsNinetySixDividedByTheDenominatorLessOne) {
  // The quotient loses its fraction before one is taken off: 64 gives 1 - 1 = 0, 97 gives 0 - 1 =
  // -1, and -4 gives -24 - 1 = -25.
  std::pair<int, int> cases[] = {{1, 95}, {2, 47}, {3, 31}, {4, 23}, {6, 15},  {8, 11},
                                 {16, 5}, {32, 2}, {64, 0}, {96, 0}, {97, -1}, {-4, -25}};
  for (auto [denominator, mode] : cases) EXPECT_EQ(ModeNumber(denominator), mode) << denominator;
}

// Each command line, byte for byte, as the player reads it: the ";" that
// costs no step, the numbers whole (a long one must not be cut short), and
// the line end.
TEST(CommandLines, AreSpelledExactly) {
  using Append = void (*)(ScriptBuffer&);
  struct Case {
    // A lambda without captures converts to this plain function pointer, so calls with different
    // arguments fit one table.
    Append append;
    std::string_view bytes;
  } cases[] = {
      {[](ScriptBuffer& out) { AppendLocateLine(out, 24, 79); }, "@LOCATE(24;79);\r\n"},
      {[](ScriptBuffer& out) { AppendLocateLine(out, 1, 1); }, "@LOCATE(1;1);\r\n"},
      {[](ScriptBuffer& out) { AppendLocateLine(out, 9223372036854775807, 1234567890123); },
       "@LOCATE(9223372036854775807;1234567890123);\r\n"},
      {[](ScriptBuffer& out) { AppendModeLine(out, 23); }, "@WMODE(23);\r\n"},
      {[](ScriptBuffer& out) { AppendModeLine(out, 0); }, "@WMODE(0);\r\n"},
      {[](ScriptBuffer& out) { AppendModeLine(out, ModeNumber(97)); }, "@WMODE(-1);\r\n"},
      {[](ScriptBuffer& out) { AppendClearLine(out, 1, kScreenRows); },
       "@TCLS(1,1,80,25,0,32);\r\n"},
      {[](ScriptBuffer& out) { AppendClearLine(out, 17, 25); }, "@TCLS(1,17,80,25,0,32);\r\n"},
      {[](ScriptBuffer& out) { AppendColorLine(out, 0); }, "@COLOR(0);\r\n"},
      {[](ScriptBuffer& out) { AppendColorLine(out, 8); }, "@COLOR(8);\r\n"},
      {[](ScriptBuffer& out) { AppendColorLine(out, 37); }, "@COLOR(37);\r\n"},
  };
  for (const Case& c : cases) {
    // A new string for each case keeps the bytes of earlier cases out of the comparison.
    std::string script;
    StringSink sink(script);
    ScriptBuffer out(sink);
    c.append(out);
    out.Flush();
    EXPECT_EQ(script, c.bytes);
  }
}

TEST(AppendTextLines, ContinuedTextEndsInASemicolonAndOneEndingInItGetsABlank) {
  std::string script;
  StringSink sink(script);
  {
    ScriptBuffer out(sink);
    // The last argument says that more text follows, which adds the second ";". The text's own ";"
    // first gets a blank, so "la;" becomes "la; ;".
    AppendTextLines(out, Encoding::kShiftJis, "la;", EndingBeforeMore("la;"), true);
    AppendTextLines(out, Encoding::kShiftJis, "mi", EndingBeforeMore("mi"), false);
    out.Flush();
  }
  EXPECT_EQ(script, "la; ;\r\nmi\r\n");
}

}  // namespace
}  // namespace lyraskein
