#include "writer/wrd_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/stop.h"
#include "event_entries.h"
#include "reading_helpers.h"
#include "run_stop.h"
#include "string_sink.h"

namespace lyraskein {
namespace {

using event_entries::Lyric;
using event_entries::Signature;

std::string Script(const EventList& events, std::int32_t measureCount, bool noHyphen = false,
                   Encoding encoding = Encoding::kShiftJis) {
  MeasureTable table = BuildMeasureData(events, measureCount);
  std::string script;
  StringSink sink(script);
  WriteWrdScript(table, ComputeMaxLyricWidth(table, encoding), noHyphen, encoding, sink);
  return script;
}

std::vector<std::string> Lines(const std::string& script) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = script.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(script.substr(start, end - start));
  }
  EXPECT_EQ(start, script.size()) << "the last line lacks its CR LF";
  return lines;
}

// The text line written for each position line, in order.
std::vector<std::string> TextLines(const std::string& script) {
  std::vector<std::string> lines = Lines(script), texts;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].starts_with("@LOCATE(")) texts.push_back(lines[i + 1]);
  }
  return texts;
}

std::vector<std::string> PositionLines(const std::string& script) {
  std::vector<std::string> positions;
  for (const std::string& line : Lines(script)) {
    if (line.starts_with("@LOCATE(")) positions.push_back(line);
  }
  return positions;
}

TEST(WriteWrdScript, WorkedExample) {
  const char* a = "\x82\xA0";  // あ
  EventList events = {Lyric("00001", "01", a),          Lyric("00001", "02", "\x82\xA2"),
                      Lyric("00001", "03", "\x82\xA4"), Lyric("00001", "03", "\x82\xA6"),
                      Lyric("00001", "04", "\x82\xA8"), Lyric("00003", "01", "\x82\xA9"),
                      Lyric("00003", "03", "\x82\xAB")};
  EXPECT_EQ(
      Script(events, 3),
      "@WMODE(23);\r\n"
      "@LOCATE(1;1);\r\n\x82\xA0\r\n"
      "@LOCATE(1;3);\r\n\x82\xA2\r\n"
      "@LOCATE(1;5);\r\n\x82\xA4\x82\xA6\r\n"
      "@LOCATE(1;9);\r\n\x82\xA8\r\n"
      "@LOCATE(1;11);\r\n\r\n@LOCATE(1;11);\r\n\r\n@LOCATE(1;11);\r\n\r\n@LOCATE(1;11);\r\n\r\n"
      "@LOCATE(1;11);\r\n\x82\xA9\r\n"
      "@LOCATE(1;13);\r\n\r\n"
      "@LOCATE(1;13);\r\n\x82\xAB\r\n"
      "@LOCATE(1;15);\r\n\r\n");
}

// Beat 1 of measure 1 reserves 8 columns, so lines break past column 70.
// Measures 2 to 16 fill columns 9 to 68 with four letters a beat; the text of
// measure 17 starts at column 69 and crosses the limit.
EventList WrapFixture(std::string_view last, std::string_view next) {
  static const std::vector<std::string> positions = [] {
    std::vector<std::string> p;
    for (int m = 2; m <= 16; ++m) p.push_back((m < 10 ? "0000" : "000") + std::to_string(m));
    return p;
  }();
  EventList events = {Lyric("00001", "01", "wide....")};
  for (const std::string& measure : positions) events.push_back(Lyric(measure, "01", "abcd"));
  events.push_back(Lyric("00017", "01", last));
  events.push_back(Lyric("00018", "03", next));  // several empty beats ahead
  return events;
}

TEST(WriteWrdScript, HyphenatesALatinWordBrokenAtTheWrapLimit) {
  struct Case {
    std::string last, next;
    bool noHyphen;
    std::string expected;
    Encoding encoding = Encoding::kShiftJis;
  } cases[] = {
      {"ab", "cd", false, "ab-"},
      {"ab", "cd", true, "ab"},
      {"ab", "\x82\xA0", false, "ab"},        // next starts with a full-width character
      {"ab", "1", false, "ab"},               // next starts with a digit
      {"b.", "cd", false, "b."},              // ends in punctuation
      {"\x83\x41", "cd", false, "\x83\x41"},  // ア ends in a byte that looks like "A"
      {"\x83\x41Z", "cd", false, "\x83\x41Z-"},
      {"\xB1"
       "a",
       "cd", false,
       "\xB1"
       "a-"},  // half-width katakana is one byte
      // Latin letters with diacritics, in each set that has them.
      {"a\xC3\xA4",
       "\xC3\xBC"
       "b",
       false, "a\xC3\xA4-", Encoding::kUtf8},                           // ä, ü
      {"a\xC3\x9F", "\xC3\xB1", false, "a\xC3\x9F-", Encoding::kUtf8},  // ß, ñ
      {"a\xC3\x97", "cd", false, "a\xC3\x97", Encoding::kUtf8},         // ×
      {"ab", "\xE3\x81\x82", false, "ab", Encoding::kUtf8},             // あ
      {"\xE3\x82\xA2", "cd", false, "\xE3\x82\xA2", Encoding::kUtf8},   // ア
      {"a\x9A", "cd", false, "a\x9A-", Encoding::kCp1252},              // š
      {"a\x92", "cd", false, "a\x92", Encoding::kCp1252},               // ’
      {"a\xE9", "\xF1", false, "a\xE9-", Encoding::kLatin1},            // é, ñ
      {"a\x9A", "cd", false, "a\x9A", Encoding::kLatin1},               // a control code
  };
  for (const Case& c : cases) {
    std::string script = Script(WrapFixture(c.last, c.next), 18, c.noHyphen, c.encoding);
    std::vector<std::string> texts = TextLines(script);
    std::vector<std::string> positions = PositionLines(script);
    ASSERT_EQ(texts.size(), 18u * 4);
    EXPECT_EQ(positions[16 * 4], "@LOCATE(1;69);");
    EXPECT_EQ(texts[16 * 4], c.expected) << c.last << " / " << c.next;
    EXPECT_EQ(positions[16 * 4 + 1], "@LOCATE(2;1);");
  }
}

TEST(WriteWrdScript, TheLastTextNeverTakesAHyphen) {
  EventList events = WrapFixture("ab", "");
  events.pop_back();
  std::vector<std::string> texts = TextLines(Script(events, 17));
  EXPECT_EQ(texts[16 * 4], "ab");
}

TEST(WriteWrdScript, StartsANewPageWhereABreakWouldReachLineTwentyFive) {
  // A reserve of 78 columns breaks the line after every beat.
  const std::string wide(78, 'w');
  EventList events = {Signature("00001", "1/4 24 8"), Lyric("00001", "01", wide)};
  std::string script = Script(events, 60);
  std::vector<std::string> lines = Lines(script);
  std::vector<std::string> positions = PositionLines(script);
  ASSERT_EQ(positions.size(), 60u);
  EXPECT_EQ(positions[23], "@LOCATE(24;1);");
  EXPECT_EQ(positions[24], "@LOCATE(1;1);");
  EXPECT_EQ(positions[47], "@LOCATE(24;1);");
  EXPECT_EQ(positions[48], "@LOCATE(1;1);");
  EXPECT_EQ(positions[59], "@LOCATE(12;1);");
  // The page line follows the text of every 24th line, and nothing else does.
  std::size_t pages = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "@TCLS(1,1,80,25,0,32);") {
      ++pages;
      EXPECT_EQ(lines[i - 2], "@LOCATE(24;1);");
      EXPECT_EQ(lines[i + 1], "@LOCATE(1;1);");
    }
  }
  EXPECT_EQ(pages, 2u);
  EXPECT_EQ(script.find("@SCROLL"), std::string::npos);
}

TEST(WriteWrdScript, AnnouncesEveryChangeOfDenominator) {
  EventList events = {Signature("00001", "4/4 24 8"), Signature("00003", "3/4 24 8"),
                      Signature("00005", "6/8 24 8"), Signature("00006", "6/08 24 8"),
                      Lyric("00006", "01", "a")};
  std::vector<std::string> modes;
  for (const std::string& line : Lines(Script(events, 6))) {
    if (line.starts_with("@WMODE")) modes.push_back(line);
  }
  // No line for the numerator change at 3; "08" differs from "8" as text.
  EXPECT_EQ(modes, (std::vector<std::string>{"@WMODE(23);", "@WMODE(11);", "@WMODE(11);"}));
}

TEST(WriteWrdScript, TheFirstMeasureAlwaysAnnouncesItsMode) {
  // Texts in measure 0 are never written and do not hide the first mode line.
  EventList events = {Lyric("00000", "01", "zero"), Lyric("00001", "01", "a")};
  EXPECT_TRUE(Script(events, 1).starts_with("@WMODE(23);\r\n@LOCATE(1;1);\r\na\r\n"));
}

TEST(WriteWrdScript, ATextEndingInSemicolonGetsABlankThatTakesNoColumn) {
  EventList events = {Lyric("00001", "01", "weht;"), Lyric("00001", "02", "a")};
  std::string script = Script(events, 1);
  EXPECT_EQ(TextLines(script)[0], "weht; ");
  EXPECT_EQ(PositionLines(script)[1], "@LOCATE(1;6);");
}

TEST(WriteWrdScript, WritesBeatsUpToTheNumeratorOnly) {
  EventList events = {Signature("00001", "2/4 24 8"), Lyric("00001", "03", "hidden"),
                      Signature("00002", "16/16 6 8"), Lyric("00002", "16", "shown")};
  std::vector<std::string> texts = TextLines(Script(events, 2));
  ASSERT_EQ(texts.size(), 2u + 16u);
  EXPECT_EQ(texts.back(), "shown");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "hidden"), 0);
}

TEST(WriteWrdScript, NoMeasuresGiveAnEmptyScript) {
  EXPECT_EQ(Script({Lyric("00000", "01", "a")}, 0), "");
}

TEST(WriteWrdScript, BadSignaturesEndTheRun) {
  struct Case {
    std::string value, message;
  } cases[] = {
      {"3 /4 24 8", "\"3 \" is an invalid integer"},
      {"3/4x", "\"4x\" is an invalid integer"},
      {"3/0 24 8", "Division by zero"},
      {"256/4 24 8", "\"256\""},
  };
  for (const Case& c : cases) {
    RunStop stop = StopOf(
        [&] {
          Script({Signature("00001", c.value), Lyric("00001", "01", "a")}, 1);
        },
        c.value);
    EXPECT_EQ(stop.kind, RunStop::Kind::kUnexpected);
    EXPECT_NE(stop.message.find(c.message), std::string::npos) << stop.message;
  }
}

// The script of a one-beat song whose only text is `text`.
std::string OneBeatScript(const std::string& text, Encoding encoding = Encoding::kShiftJis) {
  return Script({Signature("00001", "1/4 24 8"), Lyric("00001", "01", text)}, 1, false, encoding);
}

TEST(WriteWrdScript, NoLineLongerThan250BytesAndNothingLost) {
  const std::string a248(248, 'a');
  const std::string kA = "\x82\xA0";  // あ
  struct Case {
    const char* name;
    std::string text;
    std::string lines;  // the text lines written for it
  } cases[] = {
      {"250 bytes fit", std::string(250, 'a'), std::string(250, 'a') + "\r\n"},
      {"251 bytes are cut after 249", std::string(251, 'a'), std::string(249, 'a') + ";\r\naa\r\n"},
      {"never inside a double-byte character", a248 + kA + "b", a248 + ";\r\n" + kA + "b\r\n"},
      {"never just after a semicolon", a248 + ";bb", a248 + ";\r\n;bb\r\n"},
      {"never before a command character", a248 + "a@b", a248 + ";\r\na@b\r\n"},
      {"the blank after a final semicolon counts", std::string(249, 'a') + ";",
       std::string(249, 'a') + ";\r\n; \r\n"},
      {"many lines", std::string(600, 'a'),
       std::string(249, 'a') + ";\r\n" + std::string(249, 'a') + ";\r\n" + std::string(102, 'a') +
           "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OneBeatScript(c.text), "@WMODE(23);\r\n@LOCATE(1;1);\r\n" + c.lines);
  }
}

TEST(WriteWrdScript, CutsLongUtf8TextsBetweenCharacters) {
  const std::string a248(248, 'a');
  const std::string kUmlaut = "\xC3\xA4";  // ä: C3 is a character of its own in Shift_JIS
  EXPECT_EQ(OneBeatScript(a248 + kUmlaut + "b", Encoding::kUtf8),
            "@WMODE(23);\r\n@LOCATE(1;1);\r\n" + a248 + ";\r\n" + kUmlaut + "b\r\n");
  EXPECT_EQ(OneBeatScript(a248 + kUmlaut + "b", Encoding::kShiftJis),
            "@WMODE(23);\r\n@LOCATE(1;1);\r\n" + a248 +
                "\xC3;\r\n\xA4"
                "b\r\n");
}

TEST(WriteWrdScript, ColumnsCountDisplayCellsOfTheScriptsEncoding) {
  // Ver|rä|ter, さ|く|ら, a combining accent, half-width katakana.
  const EventList events = {
      Lyric("00001", "01", "Ver"),          Lyric("00001", "02", "r\xC3\xA4"),
      Lyric("00001", "03", "ter "),         Lyric("00001", "04", "\xE3\x81\x95"),
      Lyric("00002", "01", "\xE3\x81\x8F"), Lyric("00002", "02", "e\xCC\x81"),
      Lyric("00002", "03", "\xEF\xBD\xBB"), Lyric("00002", "04", "x")};
  EXPECT_EQ(PositionLines(Script(events, 2, false, Encoding::kUtf8)),
            (std::vector<std::string>{"@LOCATE(1;1);", "@LOCATE(1;4);", "@LOCATE(1;6);",
                                      "@LOCATE(1;10);", "@LOCATE(1;12);", "@LOCATE(1;14);",
                                      "@LOCATE(1;15);", "@LOCATE(1;16);"}));
  // Read as bytes, the same texts take a column for every byte.
  EXPECT_EQ(PositionLines(Script(events, 2, false, Encoding::kShiftJis))[7], "@LOCATE(1;23);");
}

TEST(ComputeMaxLyricWidth, CountsTheColumnsOfBeatOne) {
  const EventList events = {Lyric("00001", "01", "\xE3\x81\x95\xE3\x81\x8F"),  // さく
                            Lyric("00002", "01", "Verr\xC3\xA4ter")};
  const MeasureTable table = BuildMeasureData(events, 2);
  EXPECT_EQ(ComputeMaxLyricWidth(table, Encoding::kUtf8), 8);
  EXPECT_EQ(ComputeMaxLyricWidth(table, Encoding::kShiftJis), 9);
}

TEST(WriteWrdScript, TheSongsOwnLinesAndVerses) {
  EventList events = {
      Lyric("00001", "01", "Twin", LineBreak::kVerse),  // no empty line at the top
      Lyric("00001", "02", "kle"),
      Lyric("00001", "03", "a"),
      Lyric("00001", "03", "Lit", LineBreak::kLine),  // a new line inside a beat
      Lyric("00001", "04", "tle", LineBreak::kVerse),
      Lyric("00002", "01", "star", LineBreak::kLine),
      Lyric("00002", "02", "", LineBreak::kLine),   // a mark alone
      Lyric("00002", "03", "x", LineBreak::kLine),  // the line is still empty
  };
  EXPECT_EQ(Script(events, 2),
            "@WMODE(23);\r\n"
            "@LOCATE(1;1);\r\nTwin\r\n"
            "@LOCATE(1;5);\r\nkle\r\n"
            "@LOCATE(1;8);\r\na;\r\n@LOCATE(2;1);\r\nLit\r\n"
            "@LOCATE(4;1);\r\ntle\r\n"
            "@LOCATE(5;1);\r\nstar\r\n"
            "@LOCATE(6;1);\r\n\r\n"
            "@LOCATE(6;1);\r\nx\r\n"
            "@LOCATE(6;2);\r\n\r\n");
}

TEST(WriteWrdScript, AVerseThatWouldPassLineTwentyFourStartsANewPage) {
  EventList events = {Signature("00001", "1/4 24 8")};
  std::vector<std::string> measures;
  for (int m = 1; m <= 24; ++m) measures.push_back(std::to_string(m));
  for (int m = 1; m <= 23; ++m)
    events.push_back(Lyric(measures[m - 1], "01", "w", LineBreak::kLine));
  events.push_back(Lyric(measures[23], "01", "v", LineBreak::kVerse));
  const std::string script = Script(events, 24);
  EXPECT_TRUE(
      script.ends_with("@LOCATE(23;1);\r\nw\r\n@TCLS(1,1,80,25,0,32);\r\n@LOCATE(1;1);\r\nv\r\n"))
      << script;
}

TEST(WriteWrdScript, ABeatThatWouldPassTheLastLineStartsItsPageBeforeIt) {
  // Lines 1 to 24 hold a word each; the beat after them shows "a", then
  // starts a new line: the page starts before "a", not between the two.
  EventList events = {Signature("00001", "1/4 24 8")};
  std::vector<std::string> measures;
  for (int m = 1; m <= 25; ++m) measures.push_back(std::to_string(m));
  for (int m = 1; m <= 24; ++m)
    events.push_back(Lyric(measures[m - 1], "01", "w", LineBreak::kLine));
  events.push_back(Lyric(measures[24], "01", "a"));
  events.push_back(Lyric(measures[24], "01", "b", LineBreak::kLine));
  const std::string script = Script(events, 25);
  EXPECT_TRUE(
      script.ends_with("@LOCATE(24;1);\r\nw\r\n@TCLS(1,1,80,25,0,32);\r\n"
                       "@LOCATE(1;1);\r\na;\r\n@LOCATE(2;1);\r\nb\r\n"))
      << script;
}

TEST(WriteWrdScript, ATextThatWouldRunIntoColumnEightyStartsTheNextLine) {
  // A reserve of 2 leaves the wrap limit at 76; beat 2 ends in column 62, so
  // the third text starts in column 63. TiMidity++'s terminal display never
  // clears column 80 on a new page: a text ending there would stay.
  const std::string x60(60, 'x');
  struct Case {
    const char* name;
    std::string third;
    std::vector<std::string> texts;
    std::string thirdPosition;
  } cases[] = {
      {"ends in column 78: stays",
       std::string(16, 'y'),
       {"ab", x60, std::string(16, 'y'), ""},
       "@LOCATE(1;63);"},
      {"ends in column 79: stays",
       std::string(17, 'y'),
       {"ab", x60, std::string(17, 'y'), ""},
       "@LOCATE(1;63);"},
      {"would end in column 80: a new line, and the word broken takes a hyphen",
       std::string(18, 'y'),
       {"ab", x60 + "-", std::string(18, 'y'), ""},
       "@LOCATE(2;1);"},
      {"would end in column 81: a new line, and the word broken takes a hyphen",
       std::string(19, 'y'),
       {"ab", x60 + "-", std::string(19, 'y'), ""},
       "@LOCATE(2;1);"},
      {"no hyphen before a digit",
       "1" + std::string(17, 'y'),
       {"ab", x60, "1" + std::string(17, 'y'), ""},
       "@LOCATE(2;1);"},
      {"as wide as a line: a new line, the only place it fits",
       std::string(80, 'y'),
       {"ab", x60 + "-", std::string(80, 'y'), ""},
       "@LOCATE(2;1);"},
      {"wider than any line: left where it is",
       std::string(81, 'y'),
       {"ab", x60, std::string(81, 'y'), ""},
       "@LOCATE(1;63);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EventList events = {Lyric("00001", "01", "ab"), Lyric("00001", "02", x60),
                              Lyric("00001", "03", c.third)};
    const std::string script = Script(events, 1);
    EXPECT_EQ(TextLines(script), c.texts);
    EXPECT_EQ(PositionLines(script)[2], c.thirdPosition);
  }
}

TEST(WriteWrdScript, AWideCharacterThatWouldEndInColumnEightyStartsTheNextLine) {
  // Columns, not bytes: in UTF-8, "ä" takes one column and two bytes, a
  // kanji two columns and three bytes.
  const std::string x60(60, 'x');
  struct Case {
    const char* name;
    std::string third;
    bool breaks;
  } cases[] = {
      {"umlauts ending in column 79", std::string(15, 'y') + "\xC3\xA4\xC3\xA4", false},
      {"umlauts ending in column 80", std::string(16, 'y') + "\xC3\xA4\xC3\xA4", true},
      {"a kanji in columns 78 and 79", std::string(15, 'y') + "\xE6\xAD\x8C", false},
      {"a kanji in columns 79 and 80", std::string(16, 'y') + "\xE6\xAD\x8C", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EventList events = {Lyric("00001", "01", "ab"), Lyric("00001", "02", x60),
                              Lyric("00001", "03", c.third)};
    const std::string script = Script(events, 1, false, Encoding::kUtf8);
    EXPECT_EQ(PositionLines(script)[2], c.breaks ? "@LOCATE(2;1);" : "@LOCATE(1;63);");
  }
}

TEST(WriteWrdScript, ATextWhoseHyphenWouldStandInColumnEightyStartsTheNextLine) {
  // As above, the third text starts in column 63 and 17 letters end it in
  // column 79; the line breaks after it, and where the word goes on in the
  // fourth text the hyphen would stand in column 80, which the clear of a
  // new page leaves standing. The break comes before the third text instead.
  const std::string x60(60, 'x');
  const std::string y17(17, 'y');
  struct Case {
    const char* name;
    std::string third;
    EventEntry fourth;
    bool noHyphen;
    std::vector<std::string> texts;
    std::string thirdPosition;
  } cases[] = {
      {"a word goes on: a new line",
       y17,
       Lyric("00001", "04", "zz"),
       false,
       {"ab", x60 + "-", y17, "zz"},
       "@LOCATE(2;1);"},
      {"a digit follows: no hyphen, stays",
       y17,
       Lyric("00001", "04", "12"),
       false,
       {"ab", x60, y17, "12"},
       "@LOCATE(1;63);"},
      {"ends in a stop: no hyphen, stays",
       std::string(16, 'y') + ".",
       Lyric("00001", "04", "zz"),
       false,
       {"ab", x60, std::string(16, 'y') + ".", "zz"},
       "@LOCATE(1;63);"},
      {"without hyphens: stays",
       y17,
       Lyric("00001", "04", "zz"),
       true,
       {"ab", x60, y17, "zz"},
       "@LOCATE(1;63);"},
      {"the song starts a line after it: stays",
       y17,
       Lyric("00001", "04", "zz", LineBreak::kLine),
       false,
       {"ab", x60, y17, "zz"},
       "@LOCATE(1;63);"},
      {"ends in column 78: its hyphen in 79, stays",
       std::string(16, 'y'),
       Lyric("00001", "04", "zz"),
       false,
       {"ab", x60, std::string(16, 'y') + "-", "zz"},
       "@LOCATE(1;63);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EventList events = {Lyric("00001", "01", "ab"), Lyric("00001", "02", x60),
                              Lyric("00001", "03", c.third), c.fourth};
    const std::string script = Script(events, 1, c.noHyphen);
    EXPECT_EQ(TextLines(script), c.texts);
    EXPECT_EQ(PositionLines(script)[2], c.thirdPosition);
  }
}

TEST(WriteWrdScript, ATextFillingALineFromItsStartDropsTheHyphenColumnEightyCannotHold) {
  // 79 letters cross the wrap limit from column 3 and start line 2; a line
  // has no room before them, so their hyphen is dropped rather than left in
  // column 80.
  const std::string y79(79, 'y');
  const EventList events = {Lyric("00001", "01", "ab"), Lyric("00001", "02", y79),
                            Lyric("00001", "03", "zz")};
  const std::string script = Script(events, 1);
  EXPECT_EQ(TextLines(script), (std::vector<std::string>{"ab-", y79, "zz", ""}));
  EXPECT_EQ(PositionLines(script)[1], "@LOCATE(2;1);");
}

TEST(WriteWrdScript, NoHyphenWhereTheSongStartsALine) {
  // The second text crosses the wrap limit; the next syllable starts a line
  // of its own, so the break is the song's and takes no hyphen.
  const std::string wide(76, 'w');  // ends in column 78: no need to break before it
  EventList events = {Lyric("00001", "01", "ab"), Lyric("00001", "02", wide),
                      Lyric("00001", "03", "ex", LineBreak::kLine)};
  EXPECT_EQ(TextLines(Script(events, 1)), (std::vector<std::string>{"ab", wide, "ex", ""}));
  events[2].breakBefore = LineBreak::kNone;
  EXPECT_EQ(TextLines(Script(events, 1)), (std::vector<std::string>{"ab", wide + "-", "ex", ""}));
}

}  // namespace
}  // namespace lyraskein
