// File names carried as WTF-8 between the Windows layer and the program.
#include "base/wide_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lyraskein {
namespace {

struct NamePair {
  const char* name;
  std::u16string wide;
  std::string narrow;
};

// Names the system may hand over, and their bytes: each converts both ways.
const std::vector<NamePair> kRoundTrips = {
    {"empty", u"", ""},
    {"ascii with both slashes", u"C:\\songs/a.wrd", "C:\\songs/a.wrd"},
    // 表 is 95 5C in Shift_JIS: its second byte a backslash, in UTF-8 none.
    {"japanese", u"\u8868\u793A.txt", "\xE8\xA1\xA8\xE7\xA4\xBA.txt"},
    {"two-byte and the last of the plane", u"\u00E9\uFFFF", "\xC3\xA9\xEF\xBF\xBF"},
    {"astral pair", u"\U0001F3B5\U0010FFFF", "\xF0\x9F\x8E\xB5\xF4\x8F\xBF\xBF"},
    {"lone high surrogate", std::u16string{u'a', char16_t(0xD800)}, "a\xED\xA0\x80"},
    {"lone low surrogate", std::u16string{char16_t(0xDC00), u'b'},
     "\xED\xB0\x80"
     "b"},
    {"low before high", std::u16string{char16_t(0xDC00), char16_t(0xD800)},
     "\xED\xB0\x80\xED\xA0\x80"},
};

TEST(WideText, NamesRoundTripThroughTheirBytes) {
  for (const NamePair& pair : kRoundTrips) {
    SCOPED_TRACE(pair.name);
    EXPECT_EQ(NarrowFromUtf16(pair.wide), pair.narrow);
    EXPECT_EQ(Utf16FromNarrow(pair.narrow), pair.wide);
  }
}

TEST(WideText, BytesThatAreNoWtf8BecomeReplacementCharacters) {
  const std::vector<NamePair> cases = {
      {"overlong NUL", u"\uFFFD\uFFFD", "\xC0\x80"},
      {"overlong three bytes", u"\uFFFD\uFFFD\uFFFD", "\xE0\x80\xAF"},
      {"cut off at the end", u"a\uFFFD\uFFFD", "a\xE8\xA1"},
      {"continuation missing", u"\uFFFDz", "\xE8z"},
      {"past U+10FFFF", u"\uFFFD\uFFFD\uFFFD\uFFFD", "\xF4\x90\x80\x80"},
      {"lone continuation byte", u"\uFFFD", "\x80"},
      {"Shift_JIS bytes", u"\uFFFD\\", "\x95\x5C"},
      {"surrogate pair spelt as two surrogates", std::u16string{char16_t(0xD83C), char16_t(0xFFFD)},
       "\xED\xA0\xBC\xED\xBE\xB5"},
  };
  for (const NamePair& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16FromNarrow(c.narrow), c.wide);
  }
}

}  // namespace
}  // namespace lyraskein
