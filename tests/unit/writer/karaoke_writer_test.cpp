#include "writer/karaoke_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "event_entries.h"
#include "reading_helpers.h"
#include "run_stop.h"
#include "string_sink.h"
#include "writer/script_lines.h"

namespace lyraskein {
namespace {

using event_entries::Lyric;
using event_entries::Signature;

// The lines, each ended by CR LF.
std::string Join(std::initializer_list<std::string_view> lines) {
  std::string script;
  for (const std::string_view line : lines) script.append(line).append("\r\n");
  return script;
}

std::string Script(const EventList& events, std::int32_t measureCount, std::string_view title = {},
                   KaraokeOptions options = {}) {
  const MeasureTable table = BuildMeasureDataWithSyllables(events, measureCount);
  std::string script;
  StringSink sink(script);
  WriteKaraokeScript(table, KaraokeSong{Encoding::kCp1252, 0, title}, options, sink);
  return script;
}

TEST(WriteKaraokeScript, ShowsTwoBlocksAheadAndLightsEachSyllableOnItsBeat) {
  const std::string script =
      Script({Lyric("00001", "01", "Twin"), Lyric("00001", "02", "kle "),
              Lyric("00002", "01", "lit", LineBreak::kLine), Lyric("00002", "03", "tle"),
              Lyric("00003", "01", "How", LineBreak::kVerse),
              Lyric("00004", "02", "I", LineBreak::kVerse)},
             4, "Twinkle");
  // The title and the first two blocks in the waiting colour; then on each
  // beat one syllable again in the sung colour, the cursor parked on row 17
  // for the steps between (each empty line is one); when the second block
  // starts, the first one's area is cleared and shows the third block.
  EXPECT_EQ(script, Join({
                        "@WMODE(23);",
                        "@LOCATE(1;1);",
                        "@COLOR(0);",
                        "Twinkle;",
                        "@LOCATE(3;1);",
                        "Twin;",
                        "kle ;",
                        "@LOCATE(4;1);",
                        "lit;",
                        "tle;",
                        "@LOCATE(10;1);",
                        "How;",
                        "@LOCATE(3;1);",
                        "@COLOR(31);",
                        "Twin;",
                        "@LOCATE(17;1);",
                        "@COLOR(8);",
                        "",
                        "@LOCATE(3;5);",
                        "@COLOR(0);",
                        "@COLOR(31);",
                        "kle ;",
                        "@LOCATE(17;1);",
                        "@COLOR(8);",
                        "",
                        "",
                        "",
                        "@LOCATE(4;1);",
                        "@COLOR(0);",
                        "@COLOR(31);",
                        "lit;",
                        "@LOCATE(17;1);",
                        "@COLOR(8);",
                        "",
                        "",
                        "@LOCATE(4;4);",
                        "@COLOR(0);",
                        "@COLOR(31);",
                        "tle;",
                        "@LOCATE(17;1);",
                        "@COLOR(8);",
                        "",
                        "",
                        "@LOCATE(10;1);",
                        "@COLOR(0);",
                        "@COLOR(31);",
                        "How;",
                        "@TCLS(1,3,80,8,0,32);",
                        "@TCLS(1,17,80,25,0,32);",
                        "@COLOR(0);",
                        "@LOCATE(3;1);",
                        "I;",
                        "@LOCATE(17;1);",
                        "@COLOR(8);",
                        "",
                        "",
                        "",
                        "",
                        "",
                        "@LOCATE(3;1);",
                        "@COLOR(0);",
                        "@COLOR(31);",
                        "I;",
                        "@TCLS(1,10,80,15,0,32);",
                        "@TCLS(1,17,80,25,0,32);",
                        "@LOCATE(17;1);",
                        "@COLOR(8);",
                    }));
}

// The lines that light syllables: each position line with the colour and
// text lines written at it, up to the next park.
std::vector<std::string> Lit(const std::string& script) {
  std::vector<std::string> lit;
  std::size_t at = 0;
  while ((at = script.find("@COLOR(31);\r\n", at)) != std::string::npos) {
    const std::size_t locate = script.rfind("@LOCATE(", at);
    const std::size_t park = script.find("@LOCATE(17;1);", at);
    lit.push_back(script.substr(locate, park - locate));
    at = park;
  }
  return lit;
}

TEST(WriteKaraokeScript, ASyllableEndingInASemicolonLightsWithoutCoveringTheNext) {
  // Its blank (a line ending in ";" would join the next) has a column of
  // its own: lit again, it writes over nothing of "mi".
  const std::string script = Script(
      {Lyric("00001", "01", "la;"), Lyric("00001", "02", "mi"), Lyric("00001", "03", "re")}, 1);
  EXPECT_EQ(Lit(script),
            (std::vector<std::string>{"@LOCATE(3;1);\r\n@COLOR(31);\r\nla; ;\r\n",
                                      "@LOCATE(3;5);\r\n@COLOR(0);\r\n@COLOR(31);\r\nmi;\r\n",
                                      "@LOCATE(3;7);\r\n@COLOR(0);\r\n@COLOR(31);\r\nre;\r\n"}));
}

// The texts written while colour 8 is in force: a terminal hides them, and
// keeps hiding whatever follows until colour 0 ends it (a colour alone does
// not). Only the player's own printing belongs there.
std::vector<std::string> TextsWrittenHidden(const std::string& script) {
  std::vector<std::string> hidden;
  bool concealed = false;
  std::size_t at = 0;
  while (at < script.size()) {
    const std::size_t end = script.find("\r\n", at);
    const std::string line = script.substr(at, end - at);
    at = end + 2;
    if (line == "@COLOR(8);") concealed = true;
    if (line == "@COLOR(0);") concealed = false;
    if (concealed && !line.empty() && line[0] != '@') hidden.push_back(line);
  }
  return hidden;
}

TEST(WriteKaraokeScript, NoWordIsWrittenWhileThePlayersRowsAreHidden) {
  const std::string script =
      Script({Lyric("00001", "01", "Twin"), Lyric("00001", "02", "kle "),
              Lyric("00002", "01", "lit", LineBreak::kLine), Lyric("00002", "03", "tle"),
              Lyric("00003", "01", "How", LineBreak::kVerse),
              Lyric("00004", "02", "I", LineBreak::kVerse)},
             4, "Twinkle");
  ASSERT_NE(script.find("@COLOR(8);"), std::string::npos);
  EXPECT_EQ(TextsWrittenHidden(script), std::vector<std::string>{});
  KaraokeOptions options;
  options.colors = KaraokeColors{36, 33};
  EXPECT_EQ(TextsWrittenHidden(Script({Lyric("00001", "01", "la"), Lyric("00001", "03", "mi")}, 2,
                                      "Title", options)),
            std::vector<std::string>{});
}

TEST(WriteKaraokeScript, ATwoRowTitleMovesTheAreasDownWithFiveLinesEach) {
  const std::string script = Script(
      {Lyric("00001", "01", "a"), Lyric("00001", "02", "b", LineBreak::kLine),
       Lyric("00001", "03", "c", LineBreak::kLine), Lyric("00001", "04", "d", LineBreak::kLine),
       Lyric("00002", "01", "e", LineBreak::kLine), Lyric("00002", "02", "f", LineBreak::kLine),
       Lyric("00002", "04", "g", LineBreak::kVerse)},
      2,
      "Twinkle, Twinkle, Little Star - Jane Taylor (1806) - "
      "Variations on Ah vous dirai-je, Maman");
  // The title on rows 1 and 2, broken at its last blank within 79 columns;
  // the areas at rows 4-8 and 10-14, so the sixth line starts the second
  // block, and each clear takes its area's five rows; the player's rows are
  // still 17-25.
  EXPECT_EQ(script,
            Join({
                "@WMODE(23);",
                "@LOCATE(1;1);",
                "@COLOR(0);",
                "Twinkle, Twinkle, Little Star - Jane Taylor (1806) - Variations on Ah vous;",
                "@LOCATE(2;1);",
                "dirai-je, Maman;",
                "@LOCATE(4;1);",
                "a;",
                "@LOCATE(5;1);",
                "b;",
                "@LOCATE(6;1);",
                "c;",
                "@LOCATE(7;1);",
                "d;",
                "@LOCATE(8;1);",
                "e;",
                "@LOCATE(10;1);",
                "f;",
                "@LOCATE(4;1);",
                "@COLOR(31);",
                "a;",
                "@LOCATE(17;1);",
                "@COLOR(8);",
                "",
                "@LOCATE(5;1);",
                "@COLOR(0);",
                "@COLOR(31);",
                "b;",
                "@LOCATE(17;1);",
                "@COLOR(8);",
                "",
                "@LOCATE(6;1);",
                "@COLOR(0);",
                "@COLOR(31);",
                "c;",
                "@LOCATE(17;1);",
                "@COLOR(8);",
                "",
                "@LOCATE(7;1);",
                "@COLOR(0);",
                "@COLOR(31);",
                "d;",
                "@LOCATE(17;1);",
                "@COLOR(8);",
                "",
                "@LOCATE(8;1);",
                "@COLOR(0);",
                "@COLOR(31);",
                "e;",
                "@LOCATE(17;1);",
                "@COLOR(8);",
                "",
                "@LOCATE(10;1);",
                "@COLOR(0);",
                "@COLOR(31);",
                "f;",
                "@TCLS(1,4,80,8,0,32);",
                "@TCLS(1,17,80,25,0,32);",
                "@COLOR(0);",
                "@LOCATE(4;1);",
                "g;",
                "@LOCATE(17;1);",
                "@COLOR(8);",
                "",
                "",
                "@LOCATE(4;1);",
                "@COLOR(0);",
                "@COLOR(31);",
                "g;",
                "@TCLS(1,10,80,14,0,32);",
                "@TCLS(1,17,80,25,0,32);",
                "@LOCATE(17;1);",
                "@COLOR(8);",
            }));
}

TEST(WriteKaraokeScript, TheColoursAreTheOnesAskedFor) {
  KaraokeOptions options;
  options.colors = KaraokeColors{32, 0};
  const std::string script = Script({Lyric("00001", "01", "la")}, 1, {}, options);
  EXPECT_EQ(script, Join({"@WMODE(23);", "@COLOR(32);", "@LOCATE(3;1);", "la;", "@LOCATE(3;1);",
                          "@COLOR(0);", "la;", "@LOCATE(17;1);", "@COLOR(8);"}));
}

TEST(WriteKaraokeScript, ATimeSignatureTheScriptCannotStateEndsTheRun) {
  const MeasureTable table =
      BuildMeasureDataWithSyllables({Signature("00001", "4/0"), Lyric("00001", "01", "la")}, 1);
  std::string script;
  StringSink sink(script);
  const RunStop stop = StopOf([&] {
    WriteKaraokeScript(table, KaraokeSong{Encoding::kCp1252, 0, {}}, KaraokeOptions{}, sink);
  });
  EXPECT_EQ(stop.failure, Failure::kDivisionByZero);
  EXPECT_EQ(script, "");
}

// What the script shows on each step: the texts written between two waits,
// joined by "|"; a clear of a single row as "clear N".
std::vector<std::string> Steps(const std::string& script) {
  std::vector<std::string> steps(1);
  std::size_t start = 0;
  for (std::size_t end; (end = script.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = script.substr(start, end - start);
    if (line.empty()) {
      steps.emplace_back();
      continue;
    }
    std::string shown;
    if (line.starts_with("@TCLS(1,")) {
      const std::string rows = line.substr(8, line.find(",0,32") - 8);  // "2,80,2"
      const std::string top = rows.substr(0, rows.find(','));
      if (rows == top + ",80," + top) shown = "clear " + top;
    } else if (line[0] != '@') {
      shown = line.substr(0, line.size() - 1);
    }
    if (shown.empty()) continue;
    steps.back() += (steps.back().empty() ? "" : "|") + shown;
  }
  return steps;
}

TEST(WriteKaraokeScript, ACountInGoesOutABeatAtATimeAboveTheBlockItsSyllableBegins) {
  // An event list's steps are its beats. The first words on beat 1 of
  // measure 3: four marks four beats before; after a gap of two measures of
  // 3/4, three marks above the other area (row 9), its block a new one.
  const std::string script =
      Script({Lyric("00003", "01", "la"), Lyric("00003", "02", "li"), Signature("00004", "3/4"),
              Lyric("00006", "02", "lo"), Lyric("00006", "03", "lu")},
             6);
  const std::vector<std::string> steps = Steps(script);
  const std::vector<std::string> expected = {"la|li|lo|lu",
                                             "",
                                             "",
                                             "",
                                             "clear 2|****",
                                             "clear 2|***",
                                             "clear 2|**",
                                             "clear 2|*",
                                             "clear 2|la",
                                             "li",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "clear 9|***",
                                             "clear 9|**",
                                             "clear 9|*",
                                             "clear 9|lo",
                                             "lu"};
  ASSERT_GE(steps.size(), expected.size()) << script;
  EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + expected.size()), expected)
      << script;
}

// What a person sees at the end of each step (and once the script is
// done): every row of the screen, its cells in the sung colour (31) as
// written, the others blank. Texts are single-byte.
std::vector<std::vector<std::string>> SungOnEachStep(const std::string& script) {
  std::vector<std::string> rows(kScreenRows + 1, std::string(kScreenColumns + 1, ' '));
  std::vector<std::vector<std::string>> steps;
  std::int64_t row = 1, column = 1, color = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = script.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = script.substr(start, end - start);
    int a = 0, b = 0, c = 0;
    if (line.empty()) {
      steps.push_back(rows);
    } else if (std::sscanf(line.c_str(), "@LOCATE(%d;%d);", &a, &b) == 2) {
      row = a;
      column = b;
    } else if (std::sscanf(line.c_str(), "@COLOR(%d);", &a) == 1) {
      color = a;
    } else if (std::sscanf(line.c_str(), "@TCLS(1,%d,80,%d,0,%d);", &a, &b, &c) == 3) {
      for (int r = a; r <= b; ++r) rows[r].assign(kScreenColumns + 1, ' ');
    } else if (line[0] != '@') {
      const std::string text = line.substr(0, line.size() - 1);  // its ";"
      for (const char ch : text) {
        if (column <= kScreenColumns) rows[row][column] = color == 31 ? ch : ' ';
        ++column;
      }
    }
  }
  steps.push_back(rows);
  return steps;
}

// Whether `text` shows in the sung colour at the end of some step.
bool SeenLit(const std::vector<std::vector<std::string>>& steps, const std::string& text) {
  return std::any_of(steps.begin(), steps.end(), [&text](const std::vector<std::string>& rows) {
    return std::any_of(rows.begin(), rows.end(), [&text](const std::string& row) {
      return row.find(text) != std::string::npos;
    });
  });
}

TEST(WriteKaraokeScript, ABlocksLastSyllableSungOnTheStepTheNextBlockStartsIsSeenLit) {
  // Twelve syllables of 29 letters on one beat, two to a line: under a
  // title of two rows a block takes five lines, so the second block starts
  // on the step the first one ends. The first block's area is refilled
  // only once its last syllable has been seen lit, a step later.
  std::vector<std::string> texts;
  EventList events;
  for (char letter = 'a'; letter < 'a' + 12; ++letter) texts.push_back(std::string(29, letter));
  for (const std::string& text : texts) events.push_back(Lyric("00001", "01", text));
  std::string title;
  for (int word = 0; word < 20; ++word) title += "word ";
  const std::string script = Script(events, 1, title);
  const std::vector<std::vector<std::string>> steps = SungOnEachStep(script);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 1));
    EXPECT_TRUE(SeenLit(steps, text)) << script;
  }
}

TEST(AreKaraokeColors, TakesTwoDifferentOfZeroAndThirtyToThirtySeven) {
  const std::pair<KaraokeColors, bool> cases[] = {
      {{0, 31}, true},  {{37, 30}, true}, {{0, 0}, false},  {{31, 31}, false},
      {{7, 31}, false}, {{0, 38}, false}, {{0, 40}, false}, {{-1, 31}, false}};
  for (const auto& [colors, fit] : cases) {
    SCOPED_TRACE(std::to_string(colors.waiting) + "," + std::to_string(colors.sung));
    EXPECT_EQ(AreKaraokeColors(colors), fit);
  }
}

}  // namespace
}  // namespace lyraskein
