#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_platform.h"

namespace lyraskein {
namespace {

// The fake platform has no converters: a text in the console's own set is
// shown as it is, one in another as its bytes (the real converters are the
// end-to-end tests' part).
TEST(TerminalText, ShowsWhatATerminalReadsAndSpellsOutTheRest) {
  FakePlatform platform;
  const struct {
    Encoding console;
    Encoding set;
    std::string text;
    std::string shown;
  } cases[] = {
      {Encoding::kUtf8, Encoding::kUtf8, "M\xC3\xBCller \xE3\x81\x95",
       "M\xC3\xBCller \xE3\x81\x95"},
      {Encoding::kUtf8, Encoding::kUtf8,
       "a\xFF"
       "b",
       "a\\xFFb"},
      {Encoding::kUtf8, Encoding::kUtf8, "cut \xE3\x81", "cut \\xE3\\x81"},
      {Encoding::kUtf8, Encoding::kUtf8, "\x1B[31mred\t", "\\x1B[31mred\\x09"},
      {Encoding::kUtf8, Encoding::kUtf8, "c1 \xC2\x9B", "c1 \\xC2\\x9B"},
      {Encoding::kUtf8, Encoding::kCp1252,
       "fl\xE4"
       "chen",
       "fl\\xE4"
       "chen"},
      {Encoding::kShiftJis, Encoding::kShiftJis, "\x82\xB3\x82\xAD\xB1", "\x82\xB3\x82\xAD\xB1"},
      {Encoding::kShiftJis, Encoding::kShiftJis, "lead \x82", "lead \\x82"},
      {Encoding::kShiftJis, Encoding::kUtf8, "\xC3\xBC", "\\xC3\\xBC"},
      {Encoding::kUtf8, Encoding::kAscii, "ok\x80", "ok\\x80"},
      {Encoding::kUtf8, Encoding::kUtf8, "back\\slash", "back\\slash"},
      {Encoding::kUtf8, Encoding::kUtf8, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TerminalText shown(c.console, platform);
    EXPECT_EQ(shown.Shown(c.text, c.set), c.shown);
  }
}

}  // namespace
}  // namespace lyraskein
