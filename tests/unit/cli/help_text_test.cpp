#include "cli/help_text.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/switches.h"

namespace lyraskein {
namespace {

// Each switch in both halves of the help: its label at the start of a line,
// with its Japanese words in the console's set, and its English ones.
TEST(HelpText, ShowsEverySwitchOfTheTableInJapaneseAndInEnglish) {
  for (const Encoding console : {Encoding::kUtf8, Encoding::kShiftJis}) {
    SCOPED_TRACE(console == Encoding::kUtf8 ? "UTF-8" : "Shift_JIS");
    const std::string help = HelpText(console);
    const std::size_t english = help.find("\nUsage: lyraskein INPUT OUTPUT.wrd [SWITCH...]\n");
    ASSERT_NE(english, std::string::npos);
    const std::string japanese = help.substr(0, english);
    const std::string rest = help.substr(english);
    for (const Switch& each : Switches()) {
      SCOPED_TRACE(std::string(each.name));
      const std::size_t jaAt = japanese.find("\n  " + SwitchLabel(each));
      ASSERT_NE(jaAt, std::string::npos);
      const std::size_t words = japanese.find(each.japanese.In(console), jaAt);
      ASSERT_NE(words, std::string::npos);
      EXPECT_EQ(words - japanese.rfind('\n', words), 26u + 1);  // its column
      const std::string firstLine(each.english.substr(0, each.english.find('\n')));
      const std::size_t enAt = rest.find("\n  " + SwitchLabel(each));
      ASSERT_NE(enAt, std::string::npos);
      EXPECT_NE(rest.find(firstLine, enAt), std::string::npos);
    }
  }
}

// The layout: a label short enough shares the line with its words, a long
// one stands alone; the words of a wrapped entry line up.
TEST(HelpText, LinesTheWordsUpUnderEachOther) {
  const std::string help = HelpText(Encoding::kUtf8);
  EXPECT_NE(help.find("\n  /kar, --kar  lay an event list out in the song's own lines\n"
                      "               (a MIDI file always is)\n"),
            std::string::npos);
  EXPECT_NE(help.find("\n  /nohyphen, --no-hyphen\n"
                      "               never put a hyphen at a line break\n"),
            std::string::npos);
  EXPECT_NE(help.find("\n  --track N               N"), std::string::npos);
  // The conversion's switches, a blank line, then the forms'.
  EXPECT_NE(help.find("start where the syllables do\n\n  --all PATH...\n"), std::string::npos);
  EXPECT_TRUE(help.ends_with("every message goes to standard error.\n"));
}

}  // namespace
}  // namespace lyraskein
