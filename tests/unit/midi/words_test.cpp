#include "midi/words.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "midi_bytes.h"
#include "midi_reading.h"

namespace lyraskein {
namespace {

using midi_bytes::Lyric;
using midi_bytes::Song;
using midi_bytes::Text;
using midi_reading::Entry;
using midi_reading::Read;
using midi_reading::ReadOut;
using midi_reading::Values;
using midi_reading::Word;

struct Split {
  std::vector<Syllable> syllables;
  LineBreak passed;
};

TEST(MidiSyllables, CutsTextsAtLineMarksAndReadsKaraokeMarks) {
  using enum LineBreak;
  struct Case {
    const char* name;
    std::string text;
    LineBreak carried;
    std::vector<std::pair<std::string, LineBreak>> syllables;
    LineBreak passed;
  };
  const Case cases[] = {
      {"plain", "ka", kNone, {{"ka", kNone}}, kNone},
      {"carries the break from before", "ka", kLine, {{"ka", kLine}}, kNone},
      {"ending in CR: a new line next", "ka\r", kNone, {{"ka", kNone}}, kLine},
      {"ending in LF: a new verse next", "ka\n", kNone, {{"ka", kNone}}, kVerse},
      {"ending in CR LF: one line mark", "ka\r\n", kNone, {{"ka", kNone}}, kLine},
      {"LF CR: the verse wins", "ka\n\r", kNone, {{"ka", kNone}}, kVerse},
      {"CR LF LF: the verse wins", "ka\r\n\n", kNone, {{"ka", kNone}}, kVerse},
      {"a CR inside splits it", "ka\rna", kNone, {{"ka", kNone}, {"na", kLine}}, kNone},
      {"a LF inside splits it", "ka\nna\r", kVerse, {{"ka", kVerse}, {"na", kVerse}}, kLine},
      {"a leading mark joins the break from before", "\rka", kNone, {{"ka", kLine}}, kNone},
      {"other control bytes are never copied", "k\ta\x01", kNone, {{"ka", kNone}}, kNone},
      {"a piece of control bytes only is no syllable",
       "ka\r\x01\x02\rna",
       kNone,
       {{"ka", kNone}, {"na", kLine}},
       kNone},
      {"only marks: one empty syllable, the marks pass on", "\r\n", kVerse, {{"", kVerse}}, kLine},
      {"empty text: one empty syllable", "", kLine, {{"", kLine}}, kNone},
      {"slash: a new line", "/How", kNone, {{"How", kLine}}, kNone},
      {"backslash: a new verse", "\\Twin", kLine, {{"Twin", kVerse}}, kNone},
      {"less-than: a new verse", "<Up", kNone, {{"Up", kVerse}}, kNone},
      {"a mark alone: an empty syllable with its break", "/", kNone, {{"", kLine}}, kNone},
      {"a mark only at the start", "a/b", kNone, {{"a/b", kNone}}, kNone},
      {"a mark after a control byte", "\x01/x", kNone, {{"x", kLine}}, kNone},
      {"at-sign: a player command, emptied", "@KMIDI KARAOKE FILE", kNone, {{"", kNone}}, kNone},
      {"caret: emptied", "^x", kNone, {{"", kNone}}, kNone},
      {"a mark, then an at-sign", "/@T", kNone, {{"", kLine}}, kNone},
      {"29 bytes are kept", std::string(29, 'x'), kNone, {{std::string(29, 'x'), kNone}}, kNone},
      {"30 bytes are emptied", std::string(30, 'x'), kNone, {{"", kNone}}, kNone},
      {"the length counts no mark and no control byte",
       "/" + std::string(29, 'x') + "\x01",
       kNone,
       {{std::string(29, 'x'), kLine}},
       kNone},
      {"a mark at the end passes on", "are./ ", kNone, {{"are.", kNone}}, kLine},
      {"a backslash at the end: a verse next", "star\\", kNone, {{"star", kNone}}, kVerse},
      {"a mark at a piece's end joins the CR after it",
       "are/\rna",
       kNone,
       {{"are", kNone}, {"na", kLine}},
       kNone},
      {"a verse at a piece's end beats the CR",
       "star\\\rna",
       kNone,
       {{"star", kNone}, {"na", kVerse}},
       kNone},
      {"a joining hyphen is not copied", "sho\x01w-", kNone, {{"show", kNone}}, kNone},
      {"a hyphen before a CR", "show-\r", kNone, {{"show", kNone}}, kLine},
      {"a hyphen alone: an empty syllable", "-", kLine, {{"", kLine}}, kNone},
      {"bytes above 7F are copied as they are",
       "\x89\xCC\xC3\xB7",
       kNone,
       {{"\x89\xCC\xC3\xB7", kNone}},
       kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextArena texts;
    std::vector<std::pair<std::string, LineBreak>> got;
    const LineBreak passed = ForEachSyllable(c.text, c.carried, &texts, [&](const Syllable& s) {
      got.emplace_back(std::string(s.value), s.breakBefore);
    });
    EXPECT_EQ(got, c.syllables);
    EXPECT_EQ(passed, c.passed);
  }
}

// The first pass counts most texts without cutting them: the count and
// the break passed on are those of the syllables the second pass makes.
TEST(MidiSyllables, CountedAsTheyAreCut) {
  const std::string texts[] = {"ka",     "",       "/",  "-",        "- ",  "are./ ",
                               "\\Twin", "show-",  "-/", "@T x",     "/@T", "x\r",
                               "\r\n",   "a\x01-", " ",  "\x95\x5C", "a/b", std::string(30, 'x')};
  for (const LineBreak before : {LineBreak::kNone, LineBreak::kVerse}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(testing::PrintToString(text));
      TextArena arena;
      std::int64_t cut = 0;
      const LineBreak passed = ForEachSyllable(text, before, &arena, [&](const Syllable& s) {
        if (!s.value.empty()) ++cut;
      });
      LineBreak carried = before;
      EXPECT_EQ(CountSyllables(text, carried), cut);
      EXPECT_EQ(carried, passed);
    }
  }
}

TEST(MidiSyllables, ValuesAreViewsIntoTheTextUnlessBytesWereLeftOut) {
  TextArena texts;
  const std::string text = "ka\rna\x01";
  std::vector<std::string_view> values;
  ForEachSyllable(text, LineBreak::kNone, &texts,
                  [&](const Syllable& s) { values.push_back(s.value); });
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].data(), text.data());
  EXPECT_EQ(values[1], "na");
  EXPECT_FALSE(values[1].data() >= text.data() && values[1].data() < text.data() + text.size());
}

TEST(MidiReadEvents, TakesTheWordsOfOnePairOnly) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> values;
    EventKind kind;
  };
  const Case cases[] = {
      {"the track with most syllables",
       Song({Text(0, "Piano"), Lyric(0, "a") + Lyric(10, "b"),
             Lyric(0, "x") + Lyric(10, "y") + Lyric(10, "z")}),
       {"x", "y", "z"},
       EventKind::kLyric},
      {"the kind with most syllables within a track",
       Song({Lyric(0, "a") + Text(0, "p") + Text(0, "q")}),
       {"p", "q"},
       EventKind::kText},
      {"on a tie lyric events beat text events",
       Song({Text(0, "p") + Text(0, "q"), Lyric(0, "a") + Lyric(0, "b")}),
       {"a", "b"},
       EventKind::kLyric},
      {"on a tie of one kind the first track",
       Song({Text(0, "p"), Lyric(0, "a"), Lyric(0, "b")}),
       {"a"},
       EventKind::kLyric},
      {"empty syllables do not count, but are handed over",
       Song({Text(0, "@KMIDI") + Text(0, "@T") + Text(0, "@I") + Text(0, "la"),
             Lyric(0, "x") + Lyric(0, "y")}),
       {"x", "y"},
       EventKind::kLyric},
      {"the chosen pair's empty syllables still come",
       Song({Text(0, "@KMIDI") + Text(0, "\\la") + Text(0, "/lo")}),
       {"", "la", "lo"},
       EventKind::kText},
      {"a karaoke text track beside a lyric track with fewer lines",
       Song(
           {Lyric(0, "one") + Lyric(0, "two"), Text(0, "one") + Text(0, "two") + Text(0, "three")}),
       {"one", "two", "three"},
       EventKind::kText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadOut read = Read(c.file);
    EXPECT_EQ(Values(read), c.values);
    for (const Entry& entry : read.entries) EXPECT_EQ(entry.kind, c.kind);
  }
}

// A song typed in a notation program's way: a hyphen joins a word's
// syllables, a blank before it ends the word, a lone one holds a note.
TEST(MidiReadEvents, JoiningHyphensAndEndMarksComeOffTheWords) {
  const std::string file = Song({Lyric(0, "Look -") + Lyric(480, "at -") + Lyric(480, "show-") +
                                 Lyric(480, "ing/") + Lyric(480, "-") + Lyric(480, "you")});
  EXPECT_EQ(Read(file).entries, (std::vector<Entry>{
                                    Word("1", "1", "Look "),
                                    Word("1", "2", "at "),
                                    Word("1", "3", "show"),
                                    Word("1", "4", "ing"),
                                    // Empty, with the break the table keeps for "you".
                                    Word("2", "1", "", LineBreak::kLine),
                                    Word("2", "2", "you"),
                                }));
}

TEST(MidiReadEvents, LineMarksCarryAcrossWordEventsOfTheChosenPairOnly) {
  const std::string file = Song({Lyric(0, "ka\r") + Text(0, "Piano\n") + Lyric(480, "na") +
                                 Lyric(480, "/da\n") + Lyric(480, "") + Lyric(480, "mo")});
  EXPECT_EQ(Read(file).entries, (std::vector<Entry>{
                                    Word("1", "1", "ka"),
                                    Word("1", "2", "na", LineBreak::kLine),
                                    Word("1", "3", "da", LineBreak::kLine),
                                    Word("1", "4", "", LineBreak::kVerse),  // empty, not dropped
                                    Word("2", "1", "mo"),
                                }));
}

}  // namespace
}  // namespace lyraskein
