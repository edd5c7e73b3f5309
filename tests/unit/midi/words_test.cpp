#include "midi/words.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lyraskein {
namespace {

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

}  // namespace
}  // namespace lyraskein
