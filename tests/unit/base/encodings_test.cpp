#include "base/encodings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ascii_forms.h"
#include "reading_helpers.h"

namespace lyraskein {
namespace {

// The guess for the texts of a table, handed over as a song's are.
Encoding GuessEncoding(const MeasureTable& table, bool fromMidiFile) {
  return GuessEncoding(table.MeasureData.Texts(), fromMidiFile);
}

TEST(EncodingGuess, JudgesTheWholeSongAtOnce) {
  const std::string kSakuraUtf8 = "\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89";  // さくら
  const std::string kSakuraSjis = "\x82\xB3\x82\xAD\x82\xE7";
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    bool midi;
    Encoding expected;
  } cases[] = {
      {"UTF-8 umlauts", {"Ver", "r\xC3\xA4", "ter"}, false, Encoding::kUtf8},
      {"UTF-8 Japanese in a MIDI file", {kSakuraUtf8, "sa"}, true, Encoding::kUtf8},
      {"Shift_JIS in an event list", {kSakuraSjis}, false, Encoding::kShiftJis},
      {"ASCII only in an event list", {"Twin", "kle"}, false, Encoding::kShiftJis},
      {"ASCII only in a MIDI file", {"Twin", "kle"}, true, Encoding::kCp1252},
      {"Latin-1 in an event list is the format's own", {"caf\xE9"}, false, Encoding::kShiftJis},
      {"Latin-1 in a MIDI file", {"caf\xE9", " ol\xE9"}, true, Encoding::kCp1252},
      // E9 74 is a valid double-byte character, but no kana or common kanji.
      {"été pairs up, but into no Japanese word", {"\xE9t\xE9"}, true, Encoding::kCp1252},
      {"Shift_JIS kana in a MIDI file", {"la ", kSakuraSjis}, true, Encoding::kShiftJis},
      {"half-width katakana beside kana", {"\xBB\xB8\xD7", kSakuraSjis}, true, Encoding::kShiftJis},
      {"a lone lead byte spoils Shift_JIS", {kSakuraSjis, "\x82"}, true, Encoding::kCp1252},
      {"one text that is no UTF-8 spoils UTF-8", {"r\xC3\xA4", "\xE4"}, false, Encoding::kShiftJis},
      {"an overlong sequence is no UTF-8", {"\xC0\xAF"}, true, Encoding::kCp1252},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GuessEncoding(TableOf(c.texts), c.midi), c.expected);
  }
}

// Each text on beat 1 of a measure of its own, in order: the table copies
// them one after the other.
MeasureTable RowOf(const std::vector<std::string>& texts) {
  std::vector<std::string> measures;
  for (std::size_t i = 0; i < texts.size(); ++i) measures.push_back(std::to_string(i + 1));
  EventList events;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    events.push_back(EventEntry{measures[i], "01", EventKind::kLyric, texts[i]});
  }
  return BuildMeasureData(events, static_cast<std::int32_t>(texts.size()));
}

TEST(EncodingGuess, APairNeverSpansTwoTextsHoweverManyLieSideBySide) {
  const std::string kSakuraSjis = "\x82\xB3\x82\xAD\x82\xE7";
  // Pairs are read text by text, the bytes of a row however many there are.
  std::vector<std::string> song(40, kSakuraSjis);
  song[7] = "la";
  EXPECT_EQ(GuessEncoding(RowOf(song), true), Encoding::kShiftJis);
  for (const std::size_t at : {std::size_t{1}, std::size_t{20}, std::size_t{38}}) {
    SCOPED_TRACE(at);
    // A text ending on a lead byte, and the next starting with what would
    // complete the pair: each text alone is no Shift_JIS.
    std::vector<std::string> split = song;
    split[at] = "\x82";
    split[at + 1] = "\xB3";
    EXPECT_EQ(GuessEncoding(RowOf(split), true), Encoding::kCp1252);
    std::vector<std::string> stray = song;
    stray[at] = "ka\x80";
    EXPECT_EQ(GuessEncoding(RowOf(stray), true), Encoding::kCp1252);
  }
  std::vector<std::string> lastByte = song;
  lastByte.back() = "sa\x82";
  EXPECT_EQ(GuessEncoding(RowOf(lastByte), true), Encoding::kCp1252);
}

TEST(DisplayWidth, CountsScreenColumns) {
  struct Case {
    std::string text;
    Encoding encoding;
    std::int64_t width;
  } cases[] = {
      {"Verr\xC3\xA4ter", Encoding::kUtf8, 8},
      {"\xE3\x81\x95\xE8\xA1\xA8", Encoding::kUtf8, 4},  // さ表
      {"\xEF\xBD\xBB\xEF\xBD\xB8", Encoding::kUtf8, 2},  // ｻｸ, half-width
      {"\xEF\xBC\xA1", Encoding::kUtf8, 2},              // Ａ, fullwidth
      {"e\xCC\x81", Encoding::kUtf8, 1},                 // e and a combining accent
      {"\xF0\x9F\x8E\xA4", Encoding::kUtf8, 2},          // 🎤
      {"a\xFF"
       "b",
       Encoding::kUtf8, 3},              // a stray byte shows as one sign
      {"\xE3\x81", Encoding::kUtf8, 2},  // cut short: two stray bytes
      {"\x82\xB3\x82\xAD", Encoding::kShiftJis, 4},
      {"\xBB\xB8", Encoding::kShiftJis, 2},
      {"caf\xE9", Encoding::kLatin1, 4},
      {"\x93quoted\x94", Encoding::kCp1252, 8},
      {"\"quoted\" - dash...", Encoding::kAscii, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DisplayWidth(c.encoding, c.text), c.width);
  }
}

TEST(CharacterEnd, StepsOverWholeCharacters) {
  EXPECT_EQ(CharacterEnd(Encoding::kUtf8, "a\xC3\xA4", 1), 3u);
  EXPECT_EQ(CharacterEnd(Encoding::kUtf8, "\xE8\xA1\xA8", 0), 3u);
  EXPECT_EQ(CharacterEnd(Encoding::kUtf8,
                         "\xC3"
                         "A",
                         0),
            1u);  // no continuation
  EXPECT_EQ(CharacterEnd(Encoding::kShiftJis, "\x83\x41", 0), 2u);
  EXPECT_EQ(CharacterEnd(Encoding::kShiftJis, "a\x83", 1), 2u);  // a lead byte at the end
  EXPECT_EQ(CharacterEnd(Encoding::kShiftJis, "\xB1\x41", 0), 1u);
  EXPECT_EQ(CharacterEnd(Encoding::kCp1252, "\x83\x41", 0), 1u);
  EXPECT_EQ(CharacterEnd(Encoding::kAscii, "\x83\x41", 0), 1u);
}

TEST(FindStrayBytes, FindsTheBytesThatStartNoCharacterOfTheSet) {
  struct Case {
    Encoding set;
    std::string_view text;
    std::size_t count;
    std::size_t first;
  } cases[] = {
      {Encoding::kUtf8, "caf\xC3\xA9", 0, 0},
      {Encoding::kUtf8, "caf\xE9 cr\xE8me", 2, 3},       // CP1252 words
      {Encoding::kUtf8, "\xE8\xA1", 2, 0},               // cut short: each byte a stray
      {Encoding::kUtf8, "\xC0\xAF", 2, 0},               // overlong "/"
      {Encoding::kShiftJis, "\x82\xA0\xB1", 0, 0},       // あ and half-width ｱ
      {Encoding::kShiftJis, "f\xE9 ", 1, 1},             // a lead, a blank no trail
      {Encoding::kShiftJis, "a\x80\xA0\xFD", 3, 1},      // no characters at all
      {Encoding::kShiftJis, "a\x83", 1, 1},              // a lead at the end
      {Encoding::kCp1252, "\x93ok\x94 \x81\x9D", 2, 5},  // only five bytes are undefined
      {Encoding::kLatin1, "\x81\x9D\xFF", 0, 0},
      {Encoding::kAscii, "ab\xE9", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    const StrayBytes found = FindStrayBytes(c.set, c.text);
    EXPECT_EQ(found.count, c.count);
    if (c.count != 0) {
      EXPECT_EQ(found.first, c.first);
    }
  }
}

TEST(Letters, LatinLettersWithDiacriticsNeverBytesInsideACharacter) {
  struct Case {
    std::string text;
    Encoding encoding;
    bool starts, ends;
  } cases[] = {
      {"\xC3\xA9t\xC3\xA9", Encoding::kUtf8, true, true},  // été
      {"\xC5\x93uvre", Encoding::kUtf8, true, true},       // œ
      {"\xE1\xBA\xA1", Encoding::kUtf8, true, true},       // ạ
      {"1\xC3\x97", Encoding::kUtf8, false, false},        // ×
      {"\xE3\x82\xA2", Encoding::kUtf8, false, false},     // ア
      {"\xCE\xB1", Encoding::kUtf8, false, false},         // α is no Latin letter
      {"a\xC3", Encoding::kUtf8, true, false},             // cut short
      {"\x83\x41", Encoding::kShiftJis, false, false},     // ア: its trail byte is "A"
      {"\x83\x41z", Encoding::kShiftJis, false, true},
      {"\xE9t\xE9", Encoding::kLatin1, true, true},
      {"\xD7", Encoding::kLatin1, false, false},
      {"\x8A"
       "a\x9F",
       Encoding::kCp1252, true, true},            // Š, Ÿ
      {"\x92s", Encoding::kCp1252, false, true},  // ’
      {"Strasse", Encoding::kAscii, true, true},
      {"'n.", Encoding::kAscii, false, false},
      {"", Encoding::kUtf8, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StartsWithLetter(c.encoding, c.text), c.starts);
    EXPECT_EQ(EndsWithLetter(c.encoding, c.text), c.ends);
  }
}

TEST(EncodingNamed, TakesTheFiveNamesInAnyCase) {
  EXPECT_EQ(EncodingNamed("UTF-8"), Encoding::kUtf8);
  EXPECT_EQ(EncodingNamed("Shift_JIS"), Encoding::kShiftJis);
  EXPECT_EQ(EncodingNamed("cp1252"), Encoding::kCp1252);
  EXPECT_EQ(EncodingNamed("latin1"), Encoding::kLatin1);
  EXPECT_EQ(EncodingNamed("ASCII"), Encoding::kAscii);
  for (const Encoding encoding : {Encoding::kShiftJis, Encoding::kUtf8, Encoding::kCp1252,
                                  Encoding::kLatin1, Encoding::kAscii}) {
    EXPECT_EQ(EncodingNamed(NameOf(encoding)), encoding) << NameOf(encoding);
  }
  for (const char* name : {"utf8", "sjis", "", "latin-1", "utf-8 ", "us-ascii"}) {
    EXPECT_FALSE(EncodingNamed(name).has_value()) << name;
  }
}

// The program's own converter into ASCII, as a recoding uses it: what
// has no form becomes "?", and is counted.
struct Transliterated {
  std::string text;
  std::size_t replaced;
  bool operator==(const Transliterated&) const = default;
};

Transliterated ToAscii(Encoding from, std::string_view text) {
  const std::unique_ptr<TextConverter> converter = OpenAsciiConverter(from);
  Transliterated result{"", 0};
  result.replaced = RecodeText(text, from, *converter, result.text);
  return result;
}

void PrintTo(const Transliterated& t, std::ostream* os) {
  *os << "\"" << t.text << "\" (" << t.replaced << " replaced)";
}

TEST(AsciiConverter, WritesLatinWordsWithoutTheirDiacriticsFromEverySet) {
  const Encoding utf8 = Encoding::kUtf8, cp1252 = Encoding::kCp1252, latin1 = Encoding::kLatin1;
  struct Case {
    Encoding from;
    std::string text;
    Transliterated expected;
  } cases[] = {
      // German, Danish, Spanish, French, Polish, Icelandic, Czech, Romanian.
      {utf8, "M\xC3\xBCller", {"Muller", 0}},
      {cp1252, "M\xFCller", {"Muller", 0}},
      {latin1, "M\xFCller", {"Muller", 0}},
      {utf8,
       "Stra\xC3\x9F"
       "e",
       {"Strasse", 0}},
      {latin1,
       "Stra\xDF"
       "e",
       {"Strasse", 0}},
      {utf8,
       "\xC3\x86r\xC3\xB8sk\xC3\xB8"
       "bing",
       {"AEroskobing", 0}},
      {cp1252,
       "\xC6r\xF8sk\xF8"
       "bing",
       {"AEroskobing", 0}},
      {utf8,
       "ni\xC3\xB1o \xC2\xBF"
       "ma\xC3\xB1"
       "ana?",
       {"nino ?manana?", 0}},
      {latin1, "ni\xF1o \xC5ngstr\xF6m", {"nino Angstrom", 0}},
      {utf8, "\xC5\x92uvre, c\xC5\x93ur, gar\xC3\xA7on", {"OEuvre, coeur, garcon", 0}},
      {cp1252, "\x8Cuvre, c\x9Cur, gar\xE7on", {"OEuvre, coeur, garcon", 0}},
      {utf8,
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA, \xC5\x82za",
       {"Lodz, lza", 0}},
      {utf8, "\xC3\xBE\xC3\xA6r \xC3\xB0\xC3\xA9r", {"thaer der", 0}},
      {latin1, "\xDE\xE6r \xD0\xE9r", {"THaer Der", 0}},
      {utf8,
       "\xC5\xA0koda \xC5\x99"
       "e\xC4\x8D \xC8\x99i \xC8\x9B"
       "ara",
       {"Skoda rec si tara", 0}},
      {cp1252,
       "\x8Akoda \x9A"
       "a\x9E"
       "e \x9F"
       "e \x8E",
       {"Skoda saze Ye Z", 0}},
      // Typographic quotes, dashes and the ellipsis.
      {utf8,
       "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 dash\xE2\x80\xA6",
       {"\"quoted\" - dash...", 0}},
      {cp1252, "\x93quoted\x94 \x97 dash\x85", {"\"quoted\" - dash...", 0}},
      {utf8,
       "\xE2\x80\x98"
       "a\xE2\x80\x99 \xE2\x80\x9A"
       "b\xE2\x80\x9E \xE2\x80\x93",
       {"'a' 'b\" -", 0}},
      {cp1252,
       "\x91"
       "a\x92 \x82"
       "b\x84 \x96 \x8B"
       "c\x9B",
       {"'a' 'b\" - 'c'", 0}},
      {latin1,
       "\xAB"
       "adieu\xBB",
       {"\"adieu\"", 0}},
      {utf8,
       "\xE2\x80\xB9"
       "c\xE2\x80\xBA",
       {"'c'", 0}},
      // Spaces that do not break, and marks that show nothing.
      {utf8,
       "a\xC2\xA0"
       "b\xE2\x80\xAF"
       "c",
       {"a b c", 0}},
      {latin1,
       "a\xA0"
       "b",
       {"a b", 0}},
      {utf8, "e\xCC\x81t\xC3\xA9", {"ete", 0}},  // é written as e and a combining accent
      {utf8,
       "Kar\xC2\xAD"
       "ten",
       {"Karten", 0}},  // a soft hyphen
      // ASCII bytes as they are, line marks and backslashes included.
      {utf8, "\n\\~@^\t", {"\n\\~@^\t", 0}},
      {latin1, "\r\xE9", {"\re", 0}},
      // Nothing in ASCII for kana, kanji, other letters: each one "?".
      {utf8, "\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89", {"???", 3}},    // さくら
      {utf8, "caf\xC3\xA9 \xE7\xA9\xBA \xCE\xB1", {"cafe ? ?", 2}},  // 空, α
      // Bytes that are no character of their set.
      {utf8,
       "a\xFF"
       "b",
       {"a?b", 1}},
      {cp1252,
       "\x81"
       "a\x8D",
       {"?a?", 2}},
      {latin1, "\x85", {"?", 1}},  // a control code in Latin-1, … in CP1252
      {cp1252, "\x85", {"...", 0}},
      // ˆ would start a command line as "^".
      {cp1252,
       "\x88"
       "a",
       {"?a", 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ToAscii(c.from, c.text), c.expected);
  }
}

TEST(AsciiConverter, TakesShiftJisFullWidthFormsAndNothingElse) {
  struct Case {
    std::string text;
    Transliterated expected;
  } cases[] = {
      {"\x82\x60\x82\x79\x82\x81\x82\x9A\x82\x4F\x82\x58", {"AZaz09", 0}},  // ＡＺａｚ０９
      {"\x81\x49\x81\x48\x81\x40\x81\x69\x81\x6A\x81\x7C", {"!? ()-", 0}},
      {"\x81\x65"
       "a\x81\x66\x81\x63",
       {"'a'...", 0}},                           // ‘a’…
      {"\\~", {"\\~", 0}},                       // code page 932's backslash and tilde
      {"\x82\xB3\x82\xAD\x82\xE7", {"???", 3}},  // さくら
      {"\xBB\xB8\xD7", {"???", 3}},              // ｻｸﾗ, half-width
      {"\x81\x97"
       "a\x81\x4F",
       {"?a?", 2}},          // ＠ and ＾ would start commands
      {"a\x82", {"a?", 1}},  // cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ToAscii(Encoding::kShiftJis, c.text), c.expected);
  }
}

// Each printable character of CP1252 and Latin-1, and every Latin letter of
// Latin-1 and Latin Extended-A in UTF-8, has a form; every form of any code
// point is ASCII, and none but "@" and "^" themselves start a command.
TEST(AsciiConverter, GivesEveryPrintableLatinCharacterAnAsciiForm) {
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    const std::string text(1, static_cast<char>(byte));
    const bool cp1252Printable = byte >= 0xA0 || (byte != 0x81 && byte != 0x8D && byte != 0x8F &&
                                                  byte != 0x90 && byte != 0x9D && byte != 0x88);
    EXPECT_EQ(ToAscii(Encoding::kCp1252, text).replaced, cp1252Printable ? 0u : 1u);
    EXPECT_EQ(ToAscii(Encoding::kLatin1, text).replaced, byte >= 0xA0 ? 0u : 1u);
  }
  for (char32_t c = 0xC0; c <= 0x17F; ++c) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    const std::optional<std::string_view> form = AsciiFormOf(c);
    ASSERT_TRUE(form.has_value());
    EXPECT_FALSE(form->empty());
  }
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const std::optional<std::string_view> form = AsciiFormOf(c);
    if (!form) continue;
    ASSERT_TRUE(IsAscii(*form)) << static_cast<unsigned>(c);
    if (c != '@' && c != '^') {
      ASSERT_FALSE(form->starts_with('@') || form->starts_with('^')) << static_cast<unsigned>(c);
    }
  }
}

}  // namespace
}  // namespace lyraskein
