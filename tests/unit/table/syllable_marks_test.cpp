#include "table/syllable_marks.h"

#include <gtest/gtest.h>

#include <string>

namespace lyraskein {
namespace {

struct MarksCase {
  std::string text;
  std::string shown;
  LineBreak before;
  LineBreak after;
  bool joins;
};

void ExpectRead(const MarksCase& c) {
  SCOPED_TRACE(c.text);
  const KaraokeSyllable syllable = ReadKaraokeSyllable(c.text);
  EXPECT_EQ(syllable.value, c.shown);
  EXPECT_EQ(syllable.breakBefore, c.before);
  EXPECT_EQ(syllable.breakAfter, c.after);
  EXPECT_EQ(syllable.marks.lineAtEnd, c.after != LineBreak::kNone);
  EXPECT_EQ(syllable.marks.joiningHyphen, c.joins);
}

constexpr LineBreak kNone = LineBreak::kNone;
constexpr LineBreak kLine = LineBreak::kLine;
constexpr LineBreak kVerse = LineBreak::kVerse;

TEST(ReadKaraokeSyllable, LineMarksAtTheStartAndAtTheEndBeforeTrailingBlanks) {
  const MarksCase cases[] = {
      {"/Lit", "Lit", kLine, kNone, false},
      {"\\Twin", "Twin", kVerse, kNone, false},
      {"<Up", "Up", kVerse, kNone, false},
      {"are./ ", "are.", kNone, kLine, false},  // the blanks end the line with it
      {"are./", "are.", kNone, kLine, false},
      {"star\\", "star", kNone, kVerse, false},
      {"star\\  ", "star", kNone, kVerse, false},
      {"/one/", "one", kLine, kLine, false},
      {"\\all\\", "all", kVerse, kVerse, false},
      {"a / ", "a ", kNone, kLine, false},  // the blank before the mark stays
      {"/", "", kLine, kNone, false},       // a mark alone is the start's
      {"x//", "x/", kNone, kLine, false},   // one mark at each end only
      {"a/b", "a/b", kNone, kNone, false},  // inside, a character like any other
      {"you <", "you <", kNone, kNone, false},
      {" ", " ", kNone, kNone, false},
      {"", "", kNone, kNone, false},
  };
  for (const MarksCase& c : cases) ExpectRead(c);
}

TEST(ReadKaraokeSyllable, AnEndMarkIsReadOnlyOnWhatTheValueRuleKeeps) {
  const std::string long29(28, 'a');
  const MarksCase cases[] = {
      {"/@T title", "", kLine, kNone, false},  // no command left for the player
      {"@T Twinkle/", "", kNone, kNone, false},
      {"^x/", "", kNone, kNone, false},
      {long29 + "/", long29, kNone, kLine, false},              // 29 bytes with the mark
      {long29 + "a/", "", kNone, kNone, false},                 // 30: a title, a notice
      {"/" + long29 + "a", long29 + "a", kLine, kNone, false},  // the start's does not count
  };
  for (const MarksCase& c : cases) ExpectRead(c);
}

TEST(ReadKaraokeSyllable, AHyphenAtTheEndJoinsTheSyllableToTheNext) {
  const MarksCase cases[] = {
      {"show-", "show", kNone, kNone, true},
      {"show- ", "show", kNone, kNone, true},   // nothing stands between them
      {"Look -", "Look ", kNone, kNone, true},  // a blank before it ends the word
      {"-", "", kNone, kNone, true},            // a held note: the one before goes on
      {"- ", "", kNone, kNone, true},
      {"/-", "", kLine, kNone, true},
      {"show-/", "show", kNone, kLine, true},  // before a line mark
      {"show-\\ ", "show", kNone, kVerse, true},
      {"-/", "", kNone, kLine, true},
      {"re-do", "re-do", kNone, kNone, false},  // inside, it is shown
      {"-ing", "-ing", kNone, kNone, false},
      {"show--", "show-", kNone, kNone, true},  // one hyphen only
      {"/show/-", "show/", kLine, kNone, true},
      // Shift_JIS ほし then "-": 2D is never a second byte.
      {"\x82\xD9\x82\xB5-", "\x82\xD9\x82\xB5", kNone, kNone, true},
      // A hyphen inside Japanese text is shown; ー (81 5B) is no hyphen.
      {"\x82\xD9-\x82\xB5", "\x82\xD9-\x82\xB5", kNone, kNone, false},
      {"\x82\xD9\x81\x5B", "\x82\xD9\x81\x5B", kNone, kNone, false},
      // UTF-8 über- and über-all.
      {"\xC3\xBC"
       "ber-",
       "\xC3\xBC"
       "ber",
       kNone, kNone, true},
      {"\xC3\xBC"
       "ber-all",
       "\xC3\xBC"
       "ber-all",
       kNone, kNone, false},
  };
  for (const MarksCase& c : cases) ExpectRead(c);
}

TEST(ReadKaraokeSyllable, ABackslashThatEndsAShiftJisCharacterIsNoMark) {
  const MarksCase cases[] = {
      {"\x95\x5C", "\x95\x5C", kNone, kNone, false},                  // 表
      {"\x83\x5C", "\x83\x5C", kNone, kNone, false},                  // ソ
      {"\x95\x5C\\", "\x95\x5C", kNone, kVerse, false},               // 表 then a mark
      {"\x82\xA0\x95\x5C", "\x82\xA0\x95\x5C", kNone, kNone, false},  // あ表
      {"\xB1\\", "\xB1", kNone, kVerse, false},          // half-width ｱ, one byte, then a mark
      {"a\x95\\", "a\x95\\", kNone, kNone, false},       // read as Shift_JIS: a pair
      {"\xC3\xA9\\", "\xC3\xA9", kNone, kVerse, false},  // UTF-8 é: half-width kana there
  };
  for (const MarksCase& c : cases) ExpectRead(c);
}

TEST(TakeJoiningHyphen, LeavesTextWithoutOneAlone) {
  for (const std::string text : {"", " ", "show", "show -x", "ing "}) {
    SCOPED_TRACE(text);
    std::string_view value = text;
    EXPECT_FALSE(TakeJoiningHyphen(value));
    EXPECT_EQ(value, text);
  }
}

}  // namespace
}  // namespace lyraskein
