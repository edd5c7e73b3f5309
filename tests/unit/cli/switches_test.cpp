#include "cli/switches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "cli/command_line.h"
#include "event_line.h"
#include "fake_platform.h"
#include "run_stop.h"

namespace lyraskein {
namespace {

const std::string kSong = event_lines::EventLine("00001:01:000", kKindLyric, "ab");

// Every spelling a row has, as a user may write it.
std::vector<std::string> SpellingsOf(const Switch& which) {
  std::vector<std::string> spellings;
  for (const std::string_view each : {which.name, which.slashName, which.shortName}) {
    if (!each.empty()) spellings.emplace_back(each);
  }
  return spellings;
}

TEST(SwitchSpelled, FindsEveryRowByEachSpellingAConversionsInAnyCase) {
  for (const Switch& each : Switches()) {
    for (const std::string& spelling : SpellingsOf(each)) {
      SCOPED_TRACE(spelling);
      EXPECT_EQ(SwitchSpelled(spelling), &each);
      const bool anyCase = each.form == SwitchForm::kConversion;
      EXPECT_EQ(SwitchSpelled(AsciiUpper(spelling)), anyCase ? &each : nullptr);
      EXPECT_EQ(SwitchSpelled(spelling + "x"), nullptr);
      EXPECT_EQ(SwitchSpelled(spelling.substr(1)), nullptr);
    }
    const std::string joined = std::string(each.name) + "=1";
    EXPECT_EQ(SwitchSpelled(joined), each.value.empty() ? nullptr : &each) << joined;
    EXPECT_EQ(HasValueJoined(each, joined), !each.value.empty()) << joined;
    // An empty value is a value the switch then refuses, not another word.
    EXPECT_EQ(HasValueJoined(each, std::string(each.name) + "="), !each.value.empty());
  }
  EXPECT_EQ(SwitchSpelled(""), nullptr);
  EXPECT_EQ(SwitchSpelled("-"), nullptr);
  EXPECT_EQ(SwitchSpelled("/"), nullptr);
}

// What a switch does to the settings, to tell that it was taken.
struct Taken {
  SwitchId id;
  std::string value;  // for a valued switch
  std::function<bool(const RunSettings&)> done;
};

const std::vector<Taken>& ConversionEffects() {
  static const std::vector<Taken> effects = {
      {SwitchId::kNoHyphen, "", [](const RunSettings& s) { return s.script.NoHyphen; }},
      {SwitchId::kKaraoke, "",
       [](const RunSettings& s) {
         return s.read.script == ScriptKind::kKaraoke && s.read.karaokeLayout;
       }},
      {SwitchId::kKar, "",
       [](const RunSettings& s) {
         return s.read.karaokeLayout && s.read.script == ScriptKind::kBySong;
       }},
      {SwitchId::kPlain, "",
       [](const RunSettings& s) { return s.read.script == ScriptKind::kPlain; }},
      {SwitchId::kColors, "30,32",
       [](const RunSettings& s) {
         return s.colorsGiven && s.script.colors.waiting == 30 && s.script.colors.sung == 32;
       }},
      {SwitchId::kRuby, "", [](const RunSettings& s) { return s.read.ruby; }},
      {SwitchId::kNoRuby, "", [](const RunSettings& s) { return s.read.noRuby; }},
      {SwitchId::kFrom, "cp1252",
       [](const RunSettings& s) { return s.read.from == Encoding::kCp1252; }},
      {SwitchId::kTo, "utf-8", [](const RunSettings& s) { return s.to == Encoding::kUtf8; }},
      {SwitchId::kTrack, "3", [](const RunSettings& s) { return s.read.track == 3; }},
      {SwitchId::kFormat, "ass",
       [](const RunSettings& s) { return s.formatGiven && s.read.format == OutputFormat::kAss; }},
      // A melody asks for an UltraStar song.
      {SwitchId::kMelody, "4:2",
       [](const RunSettings& s) {
         return s.read.melody && s.read.melody->track == 4 && s.read.melody->channel == 2 &&
                s.read.format == OutputFormat::kUltraStar;
       }},
  };
  return effects;
}

// Each spelling of the switch, and for a valued one "--x=v" and "--x v":
// what follows the song (in the output's place and after it) and under
// --all.
std::vector<std::vector<std::string>> WaysToWrite(const Switch& which, const std::string& value) {
  std::vector<std::vector<std::string>> ways;
  for (const std::string& spelling : SpellingsOf(which)) {
    if (which.value.empty()) {
      ways.push_back({spelling});
      ways.push_back({AsciiUpper(spelling)});
    } else {
      ways.push_back({spelling + "=" + value});
      ways.push_back({spelling, value});
      ways.push_back({AsciiUpper(spelling), value});
    }
  }
  return ways;
}

TEST(Switches, EveryConversionSwitchIsTakenInEachSpellingAndValueForm) {
  FakePlatform platform;
  platform.files["in.kar"] = kSong;
  platform.folders = {"d"};
  platform.files["d/in.kar"] = kSong;
  std::set<SwitchId> tested;
  for (const Taken& taken : ConversionEffects()) {
    const Switch& which = SwitchOf(taken.id);
    tested.insert(taken.id);
    for (const std::vector<std::string>& way : WaysToWrite(which, taken.value)) {
      SCOPED_TRACE(testing::PrintToString(way));
      std::vector<std::string> beside = {"in.kar"};
      beside.insert(beside.end(), way.begin(), way.end());
      std::vector<std::string> named = {"in.kar", "out.wrd"};
      named.insert(named.end(), way.begin(), way.end());
      std::vector<std::string> all = {"--all", "d"};
      all.insert(all.end(), way.begin(), way.end());
      EXPECT_TRUE(taken.done(ParseCommandLine(beside, platform)));
      EXPECT_TRUE(taken.done(ParseCommandLine(named, platform)));
      EXPECT_TRUE(taken.done(ParseCollectionCommandLine(all, platform).each));
      EXPECT_FALSE(taken.done(ParseCommandLine({"in.kar", "out.wrd"}, platform)));
    }
  }
  for (const Switch& each : Switches()) {
    if (each.form == SwitchForm::kConversion) {
      EXPECT_EQ(tested.count(each.id), 1u) << each.name << " has no case here";
    }
  }
}

TEST(Switches, EverySwitchOfAFormIsTakenWhereItGoes) {
  FakePlatform platform;
  platform.files["in.kar"] = kSong;
  platform.folders = {"d"};
  using Action = RunSettings::Action;
  EXPECT_EQ(ParseCommandLine({"--info", "in.kar"}, platform).action, Action::kShowInfo);
  EXPECT_EQ(ParseCommandLine({"in.kar", "--help"}, platform).action, Action::kShowHelp);
  EXPECT_EQ(ParseCommandLine({"-h"}, platform).action, Action::kShowHelp);
  EXPECT_EQ(ParseCommandLine({"in.kar", "out.wrd", "--version"}, platform).action,
            Action::kShowVersion);
  EXPECT_TRUE(IsCollectionCommandLine({"--all", "d"}));
  EXPECT_FALSE(IsCollectionCommandLine({"--ALL", "d"}));
  EXPECT_FALSE(IsCollectionCommandLine({"d", "--all"}));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--all", "d", "--force", "--jobs", "2", "--verbose"},
        {"--all", "--jobs=2", "--verbose", "d", "--force"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const CollectionSettings settings = ParseCollectionCommandLine(args, platform);
    EXPECT_EQ(settings.options.paths, std::vector<std::string>{"d"});
    EXPECT_TRUE(settings.options.force);
    EXPECT_TRUE(settings.options.verbose);
    EXPECT_EQ(settings.options.jobs, 2u);
  }
}

TEST(Switches, ASwitchOutOfItsPlaceSaysWhereItGoes) {
  FakePlatform platform;
  platform.files["in.kar"] = kSong;
  platform.folders = {"d"};
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"in.kar", "--force"}, "--force goes with --all (lyraskein --all PATH... --force --jobs N)"},
      {{"in.kar", "out.wrd", "--jobs=2"},
       "--jobs goes with --all (lyraskein --all PATH... --force --jobs N)"},
      {{"--verbose", "in.kar"}, "--verbose goes with --all (lyraskein --all PATH... --verbose)"},
      {{"in.kar", "--all", "d"}, "--all comes first (lyraskein --all PATH... [SWITCH...])"},
      {{"in.kar", "--info"}, "--info comes first (lyraskein --info SONG)"},
      {{"--info", "in.kar", "/kar"}, "--info takes one song (lyraskein --info SONG)"},
      {{"--kar", "in.kar"},
       "\"--kar\": a switch where the song goes (lyraskein INPUT [OUTPUT.wrd] [SWITCH...])"},
      {{"in.kar", "out.wrd", "--track"}, "--track: a track number from 1 must follow it"},
      {{"in.kar", "out.wrd", "--Colors"}, "--colors: two colours WAITING,SUNG must follow it"},
      {{"in.kar", "out.wrd", "--FORCE"}, "\"--FORCE\": not a switch (did you mean --force?)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunStop stop = StopOf([&] { ParseCommandLine(c.args, platform); });
    EXPECT_EQ(stop.fatal, Fatal::kUsage);
    EXPECT_EQ(stop.message, c.message);
  }
  const struct {
    std::vector<std::string> args;
    const char* message;
  } collection[] = {
      {{"--all", "d", "--force", "--force"}, "\"--force\": given twice (each switch at most once)"},
      {{"--all", "d", "--verbose", "--verbose"},
       "\"--verbose\": given twice (each switch at most once)"},
      {{"--all", "d", "--jobs", "2", "--jobs=3"},
       "\"--jobs=3\": given twice (each switch at most once)"},
      {{"--all", "d", "--all"}, "\"--all\": given twice (each switch at most once)"},
      {{"--all", "d", "--info"}, "--info is a form of its own (lyraskein --info SONG)"},
      {{"--all", "d", "--karoke"}, "\"--karoke\": not a switch (did you mean --karaoke?)"},
  };
  for (const auto& c : collection) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunStop stop = StopOf([&] { ParseCollectionCommandLine(c.args, platform); });
    EXPECT_EQ(stop.fatal, Fatal::kUsage);
    EXPECT_EQ(stop.message, c.message);
  }
}

// Every row says where it goes and what --help shows of it.
TEST(Switches, EveryRowIsComplete) {
  std::set<std::string> names;
  for (const Switch& each : Switches()) {
    SCOPED_TRACE(std::string(each.name));
    EXPECT_TRUE(each.name.starts_with("--"));
    EXPECT_TRUE(names.insert(std::string(each.name)).second);
    EXPECT_FALSE(each.english.empty());
    EXPECT_FALSE(each.japanese.utf8.empty());
    EXPECT_FALSE(each.japanese.shiftJis.empty());
    const bool placed = each.form == SwitchForm::kCollection || each.form == SwitchForm::kOwnForm;
    EXPECT_EQ(!each.goesWith.empty(), placed);
    if (!each.value.empty()) {
      EXPECT_FALSE(each.operand.empty());
    }
  }
}

std::string ReadDocument(const std::string& relative) {
  const std::filesystem::path path =
      std::filesystem::path(LYRASKEIN_FIXTURES) / ".." / ".." / relative;
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The spellings a piece of a document names: its long switches ("--track"
// of "--track=3" or "--track N"), and where `slashes`, its slash switches
// written alone in backticks ("`/kar`"). A plain scan: std::regex trips
// g++ 12's uninitialized-use warning in the sanitizer build.
std::set<std::string> SpellingsIn(const std::string& text, bool slashes) {
  std::set<std::string> found;
  for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 1)) {
    const bool starts =
        at == 0 || !(IsNameCharacter(text[at - 1]) || (text[at - 1] >= 'A' && text[at - 1] <= 'Z'));
    if (!starts || at + 2 >= text.size() || text[at + 2] < 'a' || text[at + 2] > 'z') continue;
    std::size_t end = at + 2;
    while (end < text.size() && IsNameCharacter(text[end])) ++end;
    found.insert(text.substr(at, end - at));
    at = end - 1;
  }
  for (std::size_t at = text.find("`/"); slashes && at != std::string::npos;
       at = text.find("`/", at + 1)) {
    std::size_t end = at + 2;
    while (end < text.size() && text[end] >= 'a' && text[end] <= 'z') ++end;
    if (end > at + 2 && end < text.size() && text[end] == '`') {
      found.insert(text.substr(at + 1, end - at - 1));
    }
  }
  return found;
}

std::string ReplacedAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// The manual page as text: its dashes plain, its font changes gone.
std::string ManualPageText(std::string page) {
  page = ReplacedAll(page, "\\-", "-");
  for (const char* escape : {"\\fB", "\\fI", "\\fR", "\\fP", "\\c"}) {
    page = ReplacedAll(page, escape, "");
  }
  return page;
}

// Whether `text` holds `spelling` as a word of its own.
bool NamesAlone(const std::string& text, const std::string& spelling) {
  for (std::size_t at = text.find(spelling); at != std::string::npos;
       at = text.find(spelling, at + 1)) {
    const char before = at == 0 ? ' ' : text[at - 1];
    const std::size_t end = at + spelling.size();
    const char after = end == text.size() ? ' ' : text[end];
    const bool partOfName = IsNameCharacter(before) || before == '/' ||
                            (before >= 'A' && before <= 'Z') || (after >= 'a' && after <= 'z') ||
                            after == '-';
    if (!partOfName) return true;
  }
  return false;
}

// Every switch of the table is described in the manual (a heading of its
// own names each spelling) and in the manual page (an entry of OPTIONS
// does), and neither names a switch the table lacks: what is left are
// other programs' switches and the slips the manual shows as examples.
TEST(Switches, TheManualAndTheManualPageDescribeEverySwitchAndNoOther) {
  const std::string manual = ReadDocument("doc/manual.md");
  const std::string page = ManualPageText(ReadDocument("doc/lyraskein.1"));
  std::string manualHeadings;
  std::istringstream manualLines(manual);
  for (std::string line; std::getline(manualLines, line);) {
    if (line.starts_with("#### ")) manualHeadings += line + "\n";
  }
  std::string pageEntries;
  std::istringstream pageLines(page);
  for (std::string line, before; std::getline(pageLines, line); before = line) {
    if (before == ".TP") pageEntries += line + "\n";
  }
  const std::set<std::string> inManual = SpellingsIn(manualHeadings, true);
  for (const Switch& each : Switches()) {
    for (const std::string& spelling : SpellingsOf(each)) {
      SCOPED_TRACE(spelling);
      if (spelling.starts_with("--")) {
        EXPECT_EQ(inManual.count(spelling), 1u) << "no heading of doc/manual.md names it";
      } else {
        EXPECT_NE(manualHeadings.find("`" + spelling + "`"), std::string::npos)
            << "no heading of doc/manual.md names it";
      }
      EXPECT_TRUE(NamesAlone(pageEntries, spelling)) << "no entry of doc/lyraskein.1 names it";
    }
  }
  // TiMidity++'s and jackd's.
  const std::set<std::string> otherPrograms = {"--output-charset", "--preserve-silence",
                                               "--no-realtime"};
  const std::set<std::string> slipsShown = {"--karoke", "/rubi"};
  for (const std::string& slip : slipsShown) EXPECT_EQ(SwitchSpelled(slip), nullptr) << slip;
  for (const auto& [name, text, slashes] :
       {std::tuple{"doc/manual.md", manual, true}, std::tuple{"doc/lyraskein.1", page, false}}) {
    for (const std::string& spelling : SpellingsIn(text, slashes)) {
      const bool known = SwitchSpelled(spelling) != nullptr || otherPrograms.count(spelling) ||
                         slipsShown.count(spelling);
      EXPECT_TRUE(known) << name << " names " << spelling << ", which is no switch";
    }
  }
}

}  // namespace
}  // namespace lyraskein
