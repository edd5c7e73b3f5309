#include "midi/xf_words.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "midi/words.h"
#include "midi_bytes.h"
#include "run_stop.h"

namespace lyraskein {
namespace {

using midi_bytes::Bytes;
using midi_bytes::Cue;
using midi_bytes::EndOfTrack;
using midi_bytes::Lyric;
using midi_bytes::Meta;
using midi_bytes::Text;

// Shift_JIS bytes of the words the cases use. タ, ー and ゾ end in the bytes
// of "^", "[" and "]".
constexpr const char* kTan = "\x92\x57";                    // 淡
constexpr const char* kA = "\x82\xA0";                      // あ
constexpr const char* kWa = "\x82\xED";                     // わ
constexpr const char* kTaaZo = "\x83\x5E\x81\x5B\x83\x5D";  // ターゾ
constexpr const char* kWideBlank = "\x81\x40";              // the wide blank

std::string S(std::initializer_list<const char*> parts) {
  std::string text;
  for (const char* part : parts) text += part;
  return text;
}

const char* BreakName(LineBreak value) {
  return value == LineBreak::kNone ? "" : value == LineBreak::kLine ? "/" : "<";
}

// The syllables of lyric events in a row, each as its break ("/" a line,
// "<" a verse) then its value in brackets; and after "|" the break the last
// event passes on, and "+" where a reading is left open.
std::string Cut(const std::vector<std::string>& lyrics, Encoding encoding, bool ruby) {
  TextArena texts;
  XfCarry carry;
  const XfRules rules{encoding, ruby};
  std::string out;
  for (const std::string& lyric : lyrics) {
    ForEachXfSyllable(lyric, carry, rules, texts, [&](const Syllable& syllable) {
      out += std::string(BreakName(syllable.breakBefore)) + "[" + std::string(syllable.value) + "]";
    });
  }
  return out + "|" + BreakName(carry.lineBreak) + (carry.inReading ? "+" : "");
}

TEST(XfSyllables, MarksAndReadingsAsTheyShow) {
  struct Case {
    const char* name;
    std::vector<std::string> lyrics;
    Encoding encoding;
    std::string plain;  // as Cut describes it
    std::string ruby;   // with the readings shown
  };
  const Encoding sjis = Encoding::kShiftJis;
  const Case cases[] = {
      {"a plain syllable", {"la"}, sjis, "[la]|", "[la]|"},
      {"a new line after a syllable passes to the next",
       {"la/", "lo"},
       sjis,
       "[la]/[lo]|",
       "[la]/[lo]|"},
      {"a new line before a syllable", {"/la"}, sjis, "/[la]|", "/[la]|"},
      {"a new page inside a text starts a syllable at the same place",
       {"la<lo"},
       sjis,
       "[la]<[lo]|",
       "[la]<[lo]|"},
      {"marks in a row: the verse wins", {"la/", "<lo"}, sjis, "[la]<[lo]|", "[la]<[lo]|"},
      {"a text of marks only is an empty syllable; its mark passes on",
       {"la", "/", "lo"},
       sjis,
       "[la][]/[lo]|",
       "[la][]/[lo]|"},
      {"CR and LF as in other files", {"la\r\nlo\n"}, sjis, "[la]/[lo]|<", "[la]/[lo]|<"},
      {"^ is a blank", {"^la^"}, sjis, "[ la ]|", "[ la ]|"},
      {"a hyphen at a syllable's end joins it to the next; inside, it shows",
       {"Sa-", "ku-/", "la-lo"},
       Encoding::kLatin1,
       "[Sa][ku]/[la-lo]|",
       "[Sa][ku]/[la-lo]|"},
      {"> and % are not shown", {">la%lo"}, sjis, "[lalo]|", "[lalo]|"},
      {"a reading after a kanji",
       {S({kTan, "[", kA, " ", kWa, "]"})},
       sjis,
       S({"[", kTan, "]|"}),
       S({"[", kTan, "(", kA, kWa, ")]|"})},
      {"a reading with wide blanks",
       {S({kTan, "[", kA, kWideBlank, kWa, "]"})},
       sjis,
       S({"[", kTan, "]|"}),
       S({"[", kTan, "(", kA, kWa, ")]|"})},
      {"a reading over two events",
       {S({kTan, "[", kA}), S({kWa, "]/"})},
       sjis,
       S({"[", kTan, "][]|/"}),
       S({"[", kTan, "(", kA, "][", kWa, ")]|/"})},
      {"a reading left open",
       {S({kTan, "[", kA})},
       sjis,
       S({"[", kTan, "]|+"}),
       S({"[", kTan, "(", kA, "]|+"})},
      {"a stray closing bracket is not shown", {"la]lo"}, sjis, "[lalo]|", "[lalo]|"},
      {"Shift_JIS characters that end in ^, [ and ] are kept",
       {S({kTaaZo, "/"})},
       sjis,
       S({"[", kTaaZo, "]|/"}),
       S({"[", kTaaZo, "]|/"})},
      {"in Latin-1 every [ opens a reading",
       {"Ma[ma]^mia"},
       Encoding::kLatin1,
       "[Ma mia]|",
       "[Ma(ma) mia]|"},
      {"control bytes are dropped", {std::string("la\0\tlo", 6)}, sjis, "[lalo]|", "[lalo]|"},
      {"a player command is emptied", {"@WMODE(5)/"}, sjis, "[]|/", "[]|/"},
      {"30 bytes or more are emptied",
       {std::string(29, 'x'), std::string(30, 'y')},
       sjis,
       "[" + std::string(29, 'x') + "][]|",
       "[" + std::string(29, 'x') + "][]|"},
      {"an empty text keeps its place", {"la/", "", "lo"}, sjis, "[la]/[][lo]|", "[la]/[][lo]|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cut(c.lyrics, c.encoding, false), c.plain);
    EXPECT_EQ(Cut(c.lyrics, c.encoding, true), c.ruby);
  }
}

// The syllables of lyric events in a row, with the readings kept above
// their kanji shown as "{kanji|reading}"; the rest of a reading the events
// after it hold is handed to the cutter as the song reader hands it.
std::string CutAbove(const std::vector<std::string>& lyrics, Encoding encoding) {
  TextArena texts;
  XfCarry carry;
  XfRules rules{encoding, false};
  rules.readingsAbove = true;
  std::string out;
  for (std::size_t i = 0; i < lyrics.size(); ++i) {
    carry.readingTail.clear();
    if (LeavesReadingOpen(encoding, lyrics[i], carry.inReading)) {
      bool closed = false;
      for (std::size_t j = i + 1; j < lyrics.size() && !closed; ++j) {
        carry.readingTail += ReadingBeforeClose(encoding, lyrics[j], closed);
      }
    }
    ForEachXfSyllable(lyrics[i], carry, rules, texts, [&](const Syllable& syllable) {
      std::string value(syllable.value);
      for (char& c : value) {
        c = c == kReadingBase ? '{' : c == kReadingText ? '|' : c == kReadingEnd ? '}' : c;
      }
      out += std::string(BreakName(syllable.breakBefore)) + "[" + value + "]";
    });
  }
  return out + "|" + BreakName(carry.lineBreak);
}

TEST(XfSyllables, ReadingsKeptAboveTheirKanji) {
  constexpr const char* kHana = "\x89\xD4";  // 花
  constexpr const char* kMi = "\x8C\xA9";    // 見
  constexpr const char* kO = "\x82\xA8";     // お
  const Encoding sjis = Encoding::kShiftJis;
  const std::string tenKanji = S({kHana, kMi, kHana, kMi, kHana, kMi, kHana, kMi, kHana, kMi});
  const std::string tenKana = S({kA, kWa, kA, kWa, kA, kWa, kA, kWa, kA, kWa});
  const struct {
    const char* name;
    std::vector<std::string> lyrics;
    Encoding encoding;
    std::string cut;
  } cases[] = {
      {"over its kanji, without its blanks",
       {S({kTan, "[", kA, " ", kWa, "]"})},
       sjis,
       S({"[{", kTan, "|", kA, kWa, "}]|"})},
      {"over the run of kanji right before it",
       {S({kO, kHana, kMi, "[", kA, "]", kO})},
       sjis,
       S({"[", kO, "{", kHana, kMi, "|", kA, "}", kO, "]|"})},
      {"each reading over its own kanji",
       {S({kHana, "[", kA, "]", kMi, "[", kWa, "]"})},
       sjis,
       S({"[{", kHana, "|", kA, "}{", kMi, "|", kWa, "}]|"})},
      {"over two events: whole with its kanji",
       {S({kTan, "[", kA}), S({kWa, "]/"})},
       sjis,
       S({"[{", kTan, "|", kA, kWa, "}][]|/"})},
      {"over three events",
       {S({kTan, "[", kA}), kWa, S({kA, "]"})},
       sjis,
       S({"[{", kTan, "|", kA, kWa, kA, "}][][]|"})},
      {"no kanji: over the word since the last blank",
       {"la^Ma[ma]"},
       Encoding::kLatin1,
       "[la {Ma|ma}]|"},
      {"nothing before it: not kept", {"[ma]la"}, Encoding::kLatin1, "[la]|"},
      {"the value rule counts the words, not the reading",
       {tenKanji + "[" + tenKana + "]"},
       sjis,
       "[{" + tenKanji + "|" + tenKana + "}]|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CutAbove(c.lyrics, c.encoding), c.cut);
  }
}

// Where an XF text has none of its own marks, it is cut as a track's text
// is: the value rule and the way breaks pass are the same code for both.
TEST(XfSyllables, WithoutXfMarksCutAsATracksText) {
  using enum LineBreak;
  const std::pair<std::string, LineBreak> cases[] = {
      {"la", kNone},
      {"la", kVerse},
      {"la\r\nlo\n", kNone},
      {"la\n\rlo\r", kLine},
      {"\r\n", kVerse},
      {"", kLine},
      {"\x01\x02", kLine},
      {"la\x01\r\x02\rlo", kNone},
      {"@KMIDI KARAOKE FILE", kLine},
      {"\r@T", kNone},
      {std::string(29, 'x'), kNone},
      {std::string(30, 'x'), kNone},
      {"x\r" + std::string(30, 'y') + "\x01", kVerse},
      {S({kTan, kA}), kNone},
  };
  const auto described = [](const Syllable& s) {
    return std::string(BreakName(s.breakBefore)) + "[" + std::string(s.value) + "]";
  };
  for (const auto& [text, carried] : cases) {
    SCOPED_TRACE(text);
    TextArena texts;
    std::string track;
    const LineBreak trackPassed =
        ForEachSyllable(text, carried, &texts, [&](const Syllable& s) { track += described(s); });
    std::string xf;
    XfCarry carry{carried, false};
    ForEachXfSyllable(text, carry, XfRules{}, texts,
                      [&](const Syllable& s) { xf += described(s); });
    EXPECT_EQ(xf, track);
    EXPECT_EQ(carry.lineBreak, trackPassed);
  }
}

TEST(XfSyllables, AnUnchangedTextIsAViewOfItsOwnBytes) {
  const std::string text = S({kTaaZo, "/la"});
  TextArena texts;
  XfCarry carry;
  std::vector<std::string_view> values;
  ForEachXfSyllable(text, carry, XfRules{}, texts,
                    [&](const Syllable& s) { values.push_back(s.value); });
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].data(), text.data());
  EXPECT_EQ(values[1].data(), text.data() + 7);
}

TEST(XfLyricsCue, NamesTheSetOfTheWords) {
  const std::pair<const char*, std::optional<Encoding>> cases[] = {
      {"$Lyrc:1:270:JP", Encoding::kShiftJis},
      {"$Lyrc:1,2:0:L1", Encoding::kLatin1},
      {"$Lyrc:1:270:JP:extra", Encoding::kShiftJis},
      {"$Lyrc:1:270:EN", std::nullopt},
      {"$Lyrc:1:270", std::nullopt},
      {"$Lyrc:1:270:jp", std::nullopt},
      {"&s", std::nullopt},
      {"Lyrc:1:270:JP", std::nullopt},
  };
  for (const auto& [cue, encoding] : cases) {
    SCOPED_TRACE(cue);
    EXPECT_EQ(LyricsCueEncoding(cue), encoding);
  }
}

TEST(XfSongNames, TitleLyricistAndSingerAsBytesInTheFile) {
  struct Case {
    std::string text;
    std::optional<std::vector<std::string>> names;  // title, lyricist, singer
  };
  const Case cases[] = {
      {"XFln:L1:Tage wie diese:von Holst:Campino:-:Die Toten Hosen:DD",
       std::vector<std::string>{"Tage wie diese", "Campino", "Die Toten Hosen"}},
      {"XFln:JP:" + S({kTan, kA}) + ":::-::", std::vector<std::string>{S({kTan, kA}), "", ""}},
      {"XFln:JP:Title", std::vector<std::string>{"Title", "", ""}},
      {"XFln:JP:-:c:l:a:s:p", std::vector<std::string>{"", "l", "s"}},
      {"XFhd:1999/01/01:JP:Pops", std::nullopt},
      {"@TTitle", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<XfSongNames> names = ReadXfSongNames(c.text);
    ASSERT_EQ(names.has_value(), c.names.has_value());
    if (!names) continue;
    EXPECT_EQ(std::vector<std::string>({std::string(names->title), std::string(names->lyricist),
                                        std::string(names->singer)}),
              *c.names);
  }
}

// ------------------------------------------------------------ the chunk

// The chunk's events at byte 100 of a file.
constexpr std::size_t kAt = 100;

struct ChunkRead {
  std::vector<XfLyric> lyrics;
  std::optional<Encoding> encoding;
};

ChunkRead ReadChunk(std::string_view chunk) {
  XfKaraokeReader reader(chunk, kAt);
  ChunkRead read;
  XfLyric lyric;
  while (reader.Next(lyric)) read.lyrics.push_back(lyric);
  EXPECT_FALSE(reader.Next(lyric));  // and stays at the end
  read.encoding = reader.NamedEncoding();
  return read;
}

TEST(XfKaraokeChunk, LyricsOnTheFilesTicksAndTheSetItsCueNames) {
  const std::string head = Cue(0, "$Lyrc:1:270:JP") + Text(0, "XFln:JP:Song") + Cue(0, "&s");
  const std::string chunk = head + Lyric(480, "la") + Meta(0, 0x7F, "\x43\x7B") +
                            Lyric(240, "/lo") + Cue(0, "$Lyrc:1:270:L1") + EndOfTrack() +
                            Lyric(0, "after");
  const ChunkRead karaoke = ReadChunk(chunk);
  ASSERT_EQ(karaoke.lyrics.size(), 2u);
  EXPECT_EQ(karaoke.lyrics[0].tick, 480u);
  EXPECT_EQ(karaoke.lyrics[0].text, "la");
  EXPECT_EQ(karaoke.lyrics[0].offset, kAt + head.size());
  EXPECT_EQ(karaoke.lyrics[1].tick, 720u);
  EXPECT_EQ(karaoke.lyrics[1].text, "/lo");
  EXPECT_EQ(karaoke.encoding, Encoding::kShiftJis);    // the first cue names it
  const ChunkRead unended = ReadChunk(Lyric(0, "x"));  // no end-of-track: the chunk ends it
  EXPECT_EQ(unended.lyrics.size(), 1u);
  EXPECT_EQ(unended.encoding, std::nullopt);
}

TEST(XfKaraokeChunk, DamageStopsTheRunNamingItsByte) {
  struct Case {
    const char* name;
    std::string chunk;
    std::string message;
  };
  const std::string good = Lyric(0, "la");  // 6 bytes
  const Case cases[] = {
      {"a text cut short", good + Bytes({0x00, 0xFF, 0x05, 0x05}) + "ab",
       "byte 106: XFKM event cut short by the end of its chunk"},
      {"a delta with nothing after it", good + Bytes({0x81}),
       "byte 106: XFKM event cut short by the end of its chunk"},
      {"a note", good + Bytes({0x00, 0x90, 60, 100}),
       "byte 107: status byte 90 in the XFKM chunk (it holds meta events only)"},
      {"SysEx", good + Bytes({0x00, 0xF0, 0x01, 0xF7}),
       "byte 107: status byte F0 in the XFKM chunk (it holds meta events only)"},
      {"a length of five bytes", good + Bytes({0x00, 0xFF, 0x05, 0x81, 0x81, 0x81, 0x81, 0x01}),
       "byte 109: variable-length number longer than four bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunStop stop = StopOf([&] { ReadChunk(c.chunk); });
    EXPECT_EQ(stop.kind, RunStop::Kind::kUnexpected);
    EXPECT_EQ(stop.failure, Failure::kInvalidMidiFile);
    EXPECT_EQ(stop.message, c.message);
  }
}

}  // namespace
}  // namespace lyraskein
