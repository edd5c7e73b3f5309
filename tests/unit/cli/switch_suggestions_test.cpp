#include "cli/switch_suggestions.h"

#include <gtest/gtest.h>

#include <string>

#include "base/bytes.h"
#include "cli/switches.h"
#include "run_stop.h"

namespace lyraskein {
namespace {

// A slip of one letter, one dash or the letter case names the switch meant.
TEST(NearestSwitch, NamesEverySwitchFromItsSlips) {
  for (const Switch& each : Switches()) {
    const std::string name(each.name);
    const std::string bare = name.substr(2);
    for (const std::string& slip :
         {name + bare.back(), "-" + bare, "/" + bare, AsciiUpper(name), name + "s=1"}) {
      SCOPED_TRACE(slip);
      EXPECT_EQ(NearestSwitch(slip), name);
    }
  }
  // A tie goes to the switch of a conversion, then of a form, then of --all's.
  EXPECT_EQ(NearestSwitch("-v"), "--version");
  EXPECT_EQ(NearestSwitch("-k"), "--karaoke");
  EXPECT_EQ(NearestSwitch("--fo"), "--format");
  EXPECT_EQ(NearestSwitch("--no"), "--no-hyphen");
  EXPECT_EQ(NearestSwitch("--"), "");
  EXPECT_EQ(NearestSwitch("/=3"), "");
}

TEST(NotASwitch, NamesTheSwitchMeantAndHowToNameSuchAFile) {
  const struct {
    std::string arg;
    bool couldBeAFile;
    const char* message;
  } cases[] = {
      {"--trak=3", false, "\"--trak=3\": not a switch (did you mean --track?)"},
      {"--trak", true,
       "\"--trak\": not a switch (did you mean --track?); to name a file that begins with \"-\", "
       "write ./--trak"},
      {"/rubi", true, "\"/rubi\": not a switch (did you mean --ruby?)"},
      {"x", false, "\"x\": not a switch"},
      {"-", true, "\"-\": not a switch; to name a file that begins with \"-\", write ./-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    const RunStop stop = StopOf([&] { NotASwitch(c.arg, c.couldBeAFile); });
    EXPECT_EQ(stop.fatal, Fatal::kUsage);
    EXPECT_EQ(stop.message, c.message);
  }
}

}  // namespace
}  // namespace lyraskein
