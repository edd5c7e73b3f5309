#include "midi/title.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "midi/track_decoder.h"
#include "midi/xf_words.h"

namespace lyraskein {
namespace {

// One meta event the first pass meets: its track (from 0), type and text.
struct Meta {
  std::size_t track;
  std::uint8_t type;
  std::string data;
};

Meta TrackName(std::size_t track, std::string name) {
  return {track, kMetaTrackName, std::move(name)};
}
Meta TitleTag(std::string text) { return {0, kMetaText, "@T" + text}; }

TEST(TitleFinder, XfNamesThenKaraokeTextsThenTheFirstTracksName) {
  const XfSongNames carol{"Stille Nacht", "Mohr", "Chor"};
  struct Case {
    const char* name;
    std::vector<XfSongNames> xf;  // in the order the chunks are read
    std::vector<Meta> metas;
    std::string title;
  };
  const Case cases[] = {
      {"XF names: title, singer, lyricist",
       {carol},
       {TitleTag("Karaoke"), TrackName(0, "Track")},
       "Stille Nacht - Chor - Mohr"},
      {"XF fields left out", {XfSongNames{"Title", {}, {}}}, {}, "Title"},
      {"the first XF names that name something win",
       {XfSongNames{" ", "", "\x01"}, XfSongNames{"Second", {}, {}}, XfSongNames{"Third", {}, {}}},
       {},
       "Second"},
      {"one @T text", {}, {TitleTag("Twinkle"), TrackName(0, "Track")}, "Twinkle"},
      {"two @T texts",
       {},
       {TitleTag("Negra Sombra"), TitleTag("Xoan Montes")},
       "Negra Sombra - Xoan Montes"},
      {"three @T texts", {}, {TitleTag("A"), TitleTag("B"), TitleTag("C")}, "A - B - C"},
      {"a fourth @T text is passed over",
       {},
       {TitleTag("A"), TitleTag("B"), TitleTag("C"), TitleTag("D")},
       "A - B - C"},
      {"an @T text naming nothing does not count",
       {},
       {TitleTag(""), TitleTag("  "), TitleTag("A"), TitleTag("B"), TitleTag("C"), TitleTag("D")},
       "A - B - C"},
      {"@T texts of any track", {}, {TitleTag("A"), Meta{2, kMetaText, "@TB"}}, "A - B"},
      {"@T in a lyric event is a word",
       {},
       {Meta{0, kMetaLyric, "@TLyric"}, TrackName(0, "Track")},
       "Track"},
      {"the first track's name", {}, {TrackName(1, "Piano"), TrackName(0, "Song")}, "Song"},
      {"its first name that names something",
       {},
       {TrackName(0, "\x01 "), TrackName(0, "Song")},
       "Song"},
      {"control bytes, leading blanks and commands go", {}, {TitleTag("@ ^Ti\ttle\r\n")}, "Title"},
      {"none", {}, {TrackName(1, "Piano"), Meta{0, kMetaText, "Text"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitleFinder finder;
    for (const XfSongNames& names : c.xf) finder.AddXfNames(names);
    for (const Meta& meta : c.metas) finder.AddMeta(meta.track, meta.type, meta.data);
    EXPECT_EQ(finder.Title().Text(Encoding::kCp1252), c.title);
  }
}

// LRC names the song and its singer apart: only an XF file says who sings.
TEST(SongTitle, ItsNameAndTheSingerWhereTheFileNamesOne) {
  struct Case {
    const char* name;
    std::vector<XfSongNames> xf;
    std::vector<Meta> metas;
    std::string songName;
    std::string singer;
  };
  const Case cases[] = {
      {"XF names", {XfSongNames{"Stille Nacht", "Mohr", "Chor"}}, {}, "Stille Nacht", "Chor"},
      {"XF without a singer", {XfSongNames{"Title", "Mohr", {}}}, {}, "Title", ""},
      {"a singer's name shown as a title's would be",
       {XfSongNames{"T", {}, "\x01 Chor"}},
       {},
       "T",
       "Chor"},
      {"@T texts: the second may name the author",
       {},
       {TitleTag("Negra Sombra"), TitleTag("Xoan Montes")},
       "Negra Sombra",
       ""},
      {"the first track's name", {}, {TrackName(0, "Song")}, "Song", ""},
      {"none", {}, {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitleFinder finder;
    for (const XfSongNames& names : c.xf) finder.AddXfNames(names);
    for (const Meta& meta : c.metas) finder.AddMeta(meta.track, meta.type, meta.data);
    EXPECT_EQ(finder.Title().Name(Encoding::kCp1252), c.songName);
    EXPECT_EQ(finder.Title().Singer(Encoding::kCp1252), c.singer);
  }
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A long part is cut at 160 bytes, before a character of the words' set that
// would cross them, never inside it.
TEST(TitleFinder, CutsALongPartBetweenCharactersOfTheWordsSet) {
  const std::string sakura = "\x82\xB3\x82\xAD\x82\xE7";  // さくら in Shift_JIS
  const std::string ka = "\xE3\x81\x8B";                  // か in UTF-8
  struct Case {
    const char* name;
    std::string part;
    Encoding set;
    std::string title;
  };
  const Case cases[] = {
      {"160 single bytes", std::string(170, 'x'), Encoding::kCp1252, std::string(160, 'x')},
      {"Latin-1: any byte ends a character", std::string(159, 'x') + "\xE9\xE9", Encoding::kLatin1,
       std::string(159, 'x') + "\xE9"},
      {"Shift_JIS: a pair crossing byte 160 goes whole", "x" + Repeat(sakura, 27),
       Encoding::kShiftJis, "x" + Repeat(sakura, 26) + "\x82\xB3"},
      {"Shift_JIS: a second byte that reads as ASCII stays with its first",
       std::string(159, 'x') + "\x83\x5E", Encoding::kShiftJis, std::string(159, 'x')},
      {"UTF-8: a character crossing byte 160 goes whole", std::string(158, 'x') + ka + ka,
       Encoding::kUtf8, std::string(158, 'x')},
      {"UTF-8: one ending at byte 160 stays", std::string(157, 'x') + ka + ka, Encoding::kUtf8,
       std::string(157, 'x') + ka},
      {"blanks and control bytes count before they go", "  \x01" + std::string(170, 'x'),
       Encoding::kUtf8, std::string(157, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TitleText(c.part, c.set), c.title);
    // The same cut for each part of a title, wherever it comes from.
    TitleFinder finder;
    finder.AddMeta(0, kMetaText, "@T" + c.part);
    finder.AddMeta(0, kMetaText, "@Tsinger");
    EXPECT_EQ(finder.Title().Text(c.set), c.title + " - singer");
    TitleFinder xf;
    xf.AddXfNames(XfSongNames{c.part, {}, {}});
    EXPECT_EQ(xf.Title().Text(c.set), c.title);
  }
}

}  // namespace
}  // namespace lyraskein
