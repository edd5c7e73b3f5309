// Conversions on the real binary: an event list written as Shift_JIS bytes
// goes in, and the whole script that comes out is compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binary_runner.h"
#include "event_lines.h"

namespace {

using e2e::Beat;
using e2e::EmptyBeats;
using e2e::EventAt;
using e2e::kNewPage;
using e2e::Lyric;
using e2e::Mode;
using e2e::Position;
using e2e::Signature;
using e2e::Text;

// Shift_JIS characters used below.
const std::string kA = "\x82\xA0";          // あ
const std::string kKatakanaA = "\x83\x41";  // ア: its second byte is "A"

// One row of a table-driven test: event lines in, complete expected script out. It has no room for
// command-line switches, so the hyphen test, which needs one, declares its own row type.
struct Case {
  const char* name;
  std::string events;
  std::string script;
};

// Converts `events` and demands a quiet success: status 0, nothing on either stream, and a script
// equal in every byte. The checks are non-fatal, so one bad run can report several mismatches at
// once.
void ExpectScript(const std::string& events, const std::string& script,
                  const std::vector<std::string>& extra = {}) {
  e2e::Conversion conversion = e2e::ConvertEvents(events, extra);
  EXPECT_EQ(conversion.run.status, 0) << conversion.run.err;
  EXPECT_EQ(conversion.run.out, "");
  EXPECT_EQ(conversion.run.err, "");
  // Checked apart from the content, because some cases expect an empty script and an empty string
  // alone would not show that the file was made.
  EXPECT_TRUE(conversion.created);
  EXPECT_EQ(conversion.script, script);
}

// Every row goes through the same expectations, so the trace is what tells which row failed. A
// failing row does not stop the later ones.
void ExpectScripts(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectScript(c.events, c.script);
  }
}

// --- Reading the event list ---

TEST(Reader, EveryKindOfLineEndReadsAlike) {
  // 3/4 gives each measure three beats. An empty beat still gets its own locate line at the
  // current column: "a" fills column 1, beat 2 stands empty at 2, "b" follows at 2, and measure 2
  // starts at 3.
  const std::string script = Mode(23) + Beat(1, 1, "a") + Beat(1, 2) + Beat(1, 2, "b") +
                             Beat(1, 3) + Beat(1, 3, "c") + Beat(1, 4);
  for (const std::string end : {"\n", "\r\n", "\r", "\n\r"}) {
    // Prints the line end in escaped form, since raw CR and LF would be invisible in a failure
    // message.
    SCOPED_TRACE(::testing::PrintToString(end));
    const std::string events = EventAt(Position(1, 1), e2e::kTimeSignature, "3/4 24 8", end) +
                               EventAt(Position(1, 1), e2e::kLyric, "a", end) +
                               EventAt(Position(1, 3), e2e::kLyric, "b", end) +
                               EventAt(Position(2, 2), e2e::kLyric, "c", "");  // no end at all
    ExpectScript(events, script);
  }
}

TEST(Reader, A1AByteEndsTheInputForBothPasses) {
  // The lyric after the 1A is never seen: text mode, and its own line keeps
  // what stands before the 1A.
  const std::string events = Text(1, 1, "t") +
                             EventAt(Position(1, 2), e2e::kText,
                                     "u\x1A"
                                     "v") +
                             Lyric(1, 3, "x") + Text(2, 1, "y");
  // Had the lyric "x" been seen, lyric mode would have dropped "t" and "u"; had "y" been seen,
  // there would be a second measure. Instead one 4/4 measure comes out: "t" at 1, "u" at 2 and two
  // empty beats at 3.
  ExpectScript(events, Mode(23) + Beat(1, 1, "t") + Beat(1, 2, "u") + EmptyBeats(2, 1, 3));
}

TEST(Reader, ChoosesLyricOrTextEvents) {
  // Its kind is lyric, but the line ends right there, so the search for TAB, lyric, TAB misses it
  // and text mode stays on. The line itself then gives no text, which leaves beat 2 empty at
  // column 5.
  const std::string lyricKindAsLastField =
      "1\t1\t--\t" + Position(1, 2) + "\t" + e2e::kLyric + "\r\n";  // no TAB after it
  // The opposite trap: the marker stands between TABs, but the kind in field 5 is "x". Lyric mode
  // is chosen although no real lyric event exists, so "tx" is dropped too and only the beats of
  // the 4/4 and 3/4 measures remain.
  const std::string markerInField7 = EventAt(Position(1, 1), "x", "\t" + e2e::kLyric + "\t");
  ExpectScripts({
      {"lyric events win over text events",
       Lyric(1, 1, "ly") + Text(1, 2, "tx") + Lyric(1, 3, "ric"),
       Mode(23) + Beat(1, 1, "ly") + Beat(1, 3) + Beat(1, 3, "ric") + Beat(1, 6)},
      {"text events when no line holds TAB, lyric, TAB",
       Text(1, 1, "Twin") + lyricKindAsLastField + Text(1, 3, "kle"),
       Mode(23) + Beat(1, 1, "Twin") + Beat(1, 5) + Beat(1, 5, "kle") + Beat(1, 8)},
      {"the marker outside field 5 leaves only the time signatures",
       markerInField7 + Text(1, 2, "tx") + Signature(2, "3/4 24 8"),
       Mode(23) + EmptyBeats(4, 1, 1) + EmptyBeats(3, 1, 1)},
  });
}

// A value is emptied when it starts with "@" or "^" or is 30 bytes or longer; those signs further
// inside do no harm. The length counts bytes, not characters: 14 full-width characters and an "a"
// make 29 and stay, 15 full-width characters make 30 and go.
TEST(Reader, ValueRule) {
  const std::string fullWidth14 = [] {
    std::string text;
    for (int i = 0; i < 14; ++i) text += kA;
    return text;
  }();
  struct ValueCase {
    std::string value;
    std::string shown;
  };
  const std::vector<ValueCase> cases = {
      {"@WMODE(3)", ""},
      {"^ruby", ""},
      {"a@^", "a@^"},
      {std::string(29, 'x'), std::string(29, 'x')},
      {std::string(30, 'x'), ""},
      {fullWidth14 + "a", fullWidth14 + "a"},  // 29 bytes
      {fullWidth14 + kA, ""},                  // 30 bytes
      {"a\tmore\tfields", "a"},                // only field 7
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.value);
    // Bytes and columns agree here, as a full-width character takes two of each. A shown text of
    // 29 bytes puts the next beat at column 30, and an emptied one leaves it at column 1.
    const int column = 1 + static_cast<int>(c.shown.size());
    ExpectScript(Lyric(1, 1, c.value), Mode(23) + Beat(1, 1, c.shown) + EmptyBeats(3, 1, column));
  }
}

// --- Writing the script ---

TEST(Script, WorkedExample) {
  // Three 4/4 measures give twelve locate lines, the four of the silent measure 2 all at column
  // 11. The two lyrics on beat 3 of measure 1 are joined into one text four columns wide, which
  // moves the next beat from 5 to 9.
  const std::string events = Lyric(1, 1, "\x82\xA0") + Lyric(1, 2, "\x82\xA2") +
                             Lyric(1, 3, "\x82\xA4") + Lyric(1, 3, "\x82\xA6") +
                             Lyric(1, 4, "\x82\xA8") + Lyric(3, 1, "\x82\xA9") +
                             Lyric(3, 3, "\x82\xAB");
  ExpectScript(events,
               "@WMODE(23);\r\n"
               "@LOCATE(1;1);\r\n\x82\xA0\r\n"          // あ
               "@LOCATE(1;3);\r\n\x82\xA2\r\n"          // い
               "@LOCATE(1;5);\r\n\x82\xA4\x82\xA6\r\n"  // うえ
               "@LOCATE(1;9);\r\n\x82\xA8\r\n"          // お
               "@LOCATE(1;11);\r\n\r\n"
               "@LOCATE(1;11);\r\n\r\n"
               "@LOCATE(1;11);\r\n\r\n"
               "@LOCATE(1;11);\r\n\r\n"
               "@LOCATE(1;11);\r\n\x82\xA9\r\n"  // か
               "@LOCATE(1;13);\r\n\r\n"
               "@LOCATE(1;13);\r\n\x82\xAB\r\n"  // き
               "@LOCATE(1;15);\r\n\r\n");
}

// Measure 1 reserves 8 columns with its first beat, so lines break past
// column 70; its last beat brings the next text to column 70 (or 69).
// Measure 2 holds the text T on beat 1, measure 3 the next text N on beat 1.
const std::string kWide = "Supercalifragilisticexpialido";  // 29 bytes
// An empty `n` adds no event, so the song ends with measure 2 and T has no text after it.
std::string WrapEvents(const std::string& fill, const std::string& t, const std::string& n) {
  return Lyric(1, 1, "Wrapping") + Lyric(1, 2, kWide) + Lyric(1, 3, kWide) + Lyric(1, 4, fill) +
         Lyric(2, 1, t) + (n.empty() ? "" : Lyric(3, 1, n));
}
// The expected output of measure 1 alone, ahead of the case's own beats. Columns add up as 1 + 8 =
// 9, 9 + 29 = 38 and 38 + 29 = 67, so "abc" leads to column 70 and "ab" to 69.
std::string WrapScript(const std::string& fill) {
  return Mode(23) + Beat(1, 1, "Wrapping") + Beat(1, 9, kWide) + Beat(1, 38, kWide) +
         Beat(1, 67, fill);
}

// A hyphen needs three things: the text's end breaks the line, its last character is a letter, and
// the next text, however many empty beats away, starts with a letter. Each row but the first takes
// away one of these or turns hyphens off.
TEST(Script, HyphenWhereALineBreaksBetweenLetters) {
  // T = "x" at column 70 ends at 71, past the limit; N lies four beats on.
  const std::string broken = WrapScript("abc");
  const std::string afterBreak = EmptyBeats(3, 2, 1) + Beat(2, 1, "yz") + EmptyBeats(3, 2, 3);
  struct HyphenCase {
    const char* name;
    std::string events;
    std::vector<std::string> extra;
    std::string script;
  };
  // The katakana row guards against judging by the last byte alone: 0x41 would pass for "A", yet
  // it is half of a character. In the limit row "x" ends exactly at 70 and stays on the line; "yz"
  // then ends at 72 and breaks it, without a hyphen as no text follows.
  const std::vector<HyphenCase> cases = {
      {"letter before letter",
       WrapEvents("abc", "x", "yz"),
       {},
       broken + Beat(1, 70, "x-") + afterBreak},
      {"the switch",
       WrapEvents("abc", "x", "yz"),
       {"/nohyphen"},
       broken + Beat(1, 70, "x") + afterBreak},
      {"next text full-width",
       WrapEvents("abc", "x", kA),
       {},
       broken + Beat(1, 70, "x") + EmptyBeats(3, 2, 1) + Beat(2, 1, kA) + EmptyBeats(3, 2, 3)},
      {"next text starts with a blank",
       WrapEvents("abc", "x", " yz"),
       {},
       broken + Beat(1, 70, "x") + EmptyBeats(3, 2, 1) + Beat(2, 1, " yz") + EmptyBeats(3, 2, 4)},
      {"katakana A whose second byte is a letter",
       WrapEvents("abc", kKatakanaA, "yz"),
       {},
       broken + Beat(1, 70, kKatakanaA) + afterBreak},
      {"the last text of the script",
       WrapEvents("abc", "x", ""),
       {},
       broken + Beat(1, 70, "x") + EmptyBeats(3, 2, 1)},
      {"a text that reaches the limit without crossing it",
       WrapEvents("ab", "x", "yz"),
       {},
       WrapScript("ab") + Beat(1, 69, "x") + EmptyBeats(3, 1, 70) + Beat(1, 70, "yz") +
           EmptyBeats(3, 2, 1)},
  };
  for (const HyphenCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectScript(c.events, c.script, c.extra);
  }
}

TEST(Script, NewPageAtEveryTwentyFourthBreak) {
  // Beat 1 of measure 1 is 87 bytes wide: the wrap limit is below 1, so
  // every beat, even an empty one, ends its screen line.
  const std::string events = Lyric(1, 1, kWide) + Lyric(1, 1, kWide) + Lyric(1, 1, kWide) +
                             Lyric(7, 2, "z") + Lyric(13, 4, "y");  // beats 26 and 52 of 52
  // Each lyric is 29 bytes and passes the value rule by itself; only the joined text reaches 87.
  // Its hyphen is due to "z", the next text, although 24 empty beats lie between.
  std::string script = Mode(23) + Beat(1, 1, kWide + kWide + kWide + "-");
  for (int line = 2; line <= 24; ++line) script += Beat(line, 1);
  script += kNewPage;  // the 24th break
  script += Beat(1, 1) + Beat(2, 1, "z-");
  for (int line = 3; line <= 24; ++line) script += Beat(line, 1);
  script += kNewPage;
  script += Beat(1, 1) + Beat(2, 1) + Beat(3, 1) + Beat(4, 1, "y");  // the very last break too
  ExpectScript(events, script);
}

TEST(Script, ModeLineOnEveryChangeOfTheDenominatorText) {
  const std::string events = Signature(1, "4/4 24 8") + Signature(3, "3/4 24 8") +
                             Signature(5, "6/8 24 8") + Signature(6, "6/08 24 8") +
                             Signature(7, "2/04 24 8") + Signature(8, "2/4 24 8");
  // The denominator is compared as text, not as a number, so "8" to "08" announces mode 11 a
  // second time. Its value still sets the mode: 96 / 8 - 1 = 11 in both spellings. Measures 2 and
  // 4 have no entry and inherit theirs.
  ExpectScript(events, Mode(23) + EmptyBeats(4, 1, 1) +      // measure 1
                           EmptyBeats(4, 1, 1) +             // 2
                           EmptyBeats(3, 1, 1) +             // 3: numerator only, no mode line
                           EmptyBeats(3, 1, 1) +             // 4
                           Mode(11) + EmptyBeats(6, 1, 1) +  // 5: 4 -> 8
                           Mode(11) + EmptyBeats(6, 1, 1) +  // 6: "8" -> "08"
                           Mode(23) + EmptyBeats(2, 1, 1) +  // 7: "08" -> "04"
                           Mode(23) + EmptyBeats(2, 1, 1));  // 8: "04" -> "4"
}

TEST(Script, ModeNumberIsNinetySixDividedByTheDenominatorLessOne) {
  // The division drops the fraction and nothing is clamped: 96 / 64 is 1 and gives mode 0, 96 / 97
  // is 0 and gives -1, and 96 / -4 is -24 and gives -25.
  const std::vector<std::pair<std::string, int>> cases = {
      {"1", 95}, {"2", 47}, {"3", 31}, {"6", 15},  {"16", 5},
      {"32", 2}, {"64", 0}, {"96", 0}, {"97", -1}, {"-4", -25},
  };
  for (const auto& [denominator, mode] : cases) {
    SCOPED_TRACE(denominator);
    // A numerator of 1 keeps the whole script to a mode line and a single beat.
    ExpectScript(Signature(1, "1/" + denominator) + Lyric(1, 1, "a"), Mode(mode) + Beat(1, 1, "a"));
  }
}

TEST(Script, EveryMeasureTakesTheTimeSignatureInForce) {
  // Numerator and denominator are inherited separately. In the row with "/4" and "3/", measure 2
  // keeps six beats but changes to mode 23, and measure 3 takes three beats and keeps that mode. A
  // missing part in measure 1 becomes 4 instead, even when measure 0 has a signature.
  ExpectScripts({
      {"an intro without words keeps its meter", Signature(1, "3/4 24 8") + Lyric(3, 1, "Le"),
       Mode(23) + EmptyBeats(6, 1, 1) + Beat(1, 1, "Le") + EmptyBeats(2, 1, 3)},
      {"a change on a measure without text",
       Lyric(1, 1, "a") + Signature(2, "3/4 24 8") + Lyric(3, 1, "b"),
       Mode(23) + Beat(1, 1, "a") + EmptyBeats(3, 1, 2) + EmptyBeats(3, 1, 2) + Beat(1, 2, "b") +
           EmptyBeats(2, 1, 3)},
      {"no blank after the denominator keeps it",
       Signature(1, "6/8 24 8") + Lyric(1, 1, "a") + Signature(2, "3/4") + Lyric(2, 1, "b"),
       Mode(11) + Beat(1, 1, "a") + EmptyBeats(5, 1, 2) + Mode(23) + Beat(1, 2, "b") +
           EmptyBeats(2, 1, 3)},
      {"the last entry of a measure decides",
       Signature(1, "3/4 24 8") + Signature(1, "2/4 24 8") + Lyric(1, 1, "a"),
       Mode(23) + Beat(1, 1, "a") + Beat(1, 2)},
      {"the greatest measure decides, not the list order",
       Lyric(1, 1, "a") + Signature(3, "2/4") + Signature(2, "3/4") + Lyric(3, 1, "b"),
       Mode(23) + Beat(1, 1, "a") + EmptyBeats(3, 1, 2) + EmptyBeats(3, 1, 2) + Beat(1, 2, "b") +
           Beat(1, 3)},
      {"an empty part keeps the previous measure's",
       Signature(1, "6/8 24 8") + Signature(2, "/4") + Signature(3, "3/") + Lyric(3, 1, "a"),
       Mode(11) + EmptyBeats(6, 1, 1) + Mode(23) + EmptyBeats(6, 1, 1) + Beat(1, 1, "a") +
           EmptyBeats(2, 1, 2)},
      {"a value emptied by the value rule keeps the previous measure's",
       Signature(1, "3/4 24 8") + Signature(2, "@2/2") + Lyric(2, 1, "a"),
       Mode(23) + EmptyBeats(3, 1, 1) + Beat(1, 1, "a") + EmptyBeats(2, 1, 2)},
      {"an entry before measure 1 is in force at it", Signature(0, "3/8 24 8") + Lyric(1, 1, "a"),
       Mode(11) + Beat(1, 1, "a") + EmptyBeats(2, 1, 2)},
      {"an empty part of measure 1 is 4, whatever came before",
       Signature(0, "3/8 24 8") + Signature(1, "/16") + Lyric(1, 1, "a"),
       Mode(5) + Beat(1, 1, "a") + EmptyBeats(3, 1, 2)},
      {"a time signature counts for the number of measures", Lyric(1, 1, "a") + Signature(3, "2/4"),
       Mode(23) + Beat(1, 1, "a") + EmptyBeats(3, 1, 2) + EmptyBeats(4, 1, 2) +
           EmptyBeats(2, 1, 2)},
  });
}

TEST(Script, MendedEdges) {
  // Beats outside a measure's numerator and texts in measure 0 leave no trace, not even in the
  // column: after "hidden" on beat 3 of a 2/4 measure, "b" still starts at column 1. With no
  // measure to write, the script lacks even its mode line, but the file is created and the run
  // succeeds.
  ExpectScripts({
      {"the first measure announces its mode whatever measure 0 holds",
       Lyric(0, 1, kWide) + Lyric(1, 1, "a"), Mode(23) + Beat(1, 1, "a") + EmptyBeats(3, 1, 2)},
      {"a text ending in a semicolon gets a blank that takes no column",
       Lyric(1, 1, "weht;") + Lyric(1, 2, "Der"),
       Mode(23) + Beat(1, 1, "weht; ") + Beat(1, 6, "Der") + EmptyBeats(2, 1, 9)},
      {"texts past the last measure grow the table", Lyric(3, 1, "c") + Lyric(1, 1, "a"),
       Mode(23) + Beat(1, 1, "a") + EmptyBeats(3, 1, 2) + EmptyBeats(4, 1, 2) + Beat(1, 2, "c") +
           EmptyBeats(3, 1, 3)},
      {"beats above 12 are written when the numerator reaches them",
       Signature(1, "16/16") + Lyric(1, 13, "x") + Lyric(1, 16, "y"),
       Mode(5) + EmptyBeats(12, 1, 1) + Beat(1, 1, "x") + EmptyBeats(2, 1, 2) + Beat(1, 2, "y")},
      {"texts past the numerator are never written",
       Signature(1, "2/4") + Lyric(1, 3, "hidden") + Lyric(2, 1, "b"),
       Mode(23) + EmptyBeats(2, 1, 1) + Beat(1, 1, "b") + Beat(1, 2)},
      {"all texts in measure 0: an empty script", Lyric(0, 1, "x"), ""},
      {"a negative number of measures: an empty script", Signature(-1, "3/4"), ""},
  });
}

}  // namespace
