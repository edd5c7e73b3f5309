#include "song/song.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "base/stop.h"
#include "conversion.h"
#include "event_line.h"
#include "event_list/event_list.h"
#include "midi_bytes.h"
#include "reading_helpers.h"

namespace lyraskein {
namespace {

TEST(PrepareSong, AnEventListsScriptIsWrittenInMemoryAndAnEmptyListStops) {
  EXPECT_EQ(ConvertEventList(event_lines::EventLine("00001:01:000", kKindLyric, "ab"), false),
            "@WMODE(23);\r\n@LOCATE(1;1);\r\nab\r\n@LOCATE(1;3);\r\n\r\n"
            "@LOCATE(1;3);\r\n\r\n@LOCATE(1;3);\r\n\r\n");
  EXPECT_THROW(ConvertEventList("", false), RunStop);
}

TEST(PrepareSong, AnXfFilesCueNamesItsWordsSetUnlessTheCommandLineDoes) {
  // Words the guess would take for UTF-8 (é as C3 A9), or for CP1252 (ｱｲ,
  // half-width katakana only, in Shift_JIS).
  const std::string utf8Like = midi_bytes::Lyric(0, "caf\xC3\xA9");
  const std::string katakana = midi_bytes::Lyric(0, "\xB1\xB2");
  struct Case {
    const char* name;
    std::string file;
    std::optional<Encoding> from;
    Encoding encoding;
  };
  const Case cases[] = {
      {"L1",
       midi_bytes::XfSong(midi_bytes::Song({""}), midi_bytes::Cue(0, "$Lyrc:1:0:L1") + utf8Like),
       std::nullopt, Encoding::kLatin1},
      {"no cue: the guess", midi_bytes::XfSong(midi_bytes::Song({""}), utf8Like), std::nullopt,
       Encoding::kUtf8},
      {"JP",
       midi_bytes::XfSong(midi_bytes::Song({""}), midi_bytes::Cue(0, "$Lyrc:1:0:JP") + katakana),
       std::nullopt, Encoding::kShiftJis},
      {"JP, but --from says otherwise",
       midi_bytes::XfSong(midi_bytes::Song({""}), midi_bytes::Cue(0, "$Lyrc:1:0:JP") + katakana),
       Encoding::kCp1252, Encoding::kCp1252},
      {"a cue in a track names nothing",
       midi_bytes::Song({midi_bytes::Cue(0, "$Lyrc:1:0:JP") + katakana}), std::nullopt,
       Encoding::kCp1252},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadOptions options;
    options.from = c.from;
    EXPECT_EQ(PrepareSong(c.file, options).encoding, c.encoding);
  }
}

// UltraStar's melody, as the front door finds it.
namespace ultrastar {

using midi_bytes::Lyric;
using midi_bytes::NoteOffAt;
using midi_bytes::NoteOnAt;
using midi_bytes::Song;

// Four syllables a quarter note apart (480 ticks).
std::string Words() {
  std::string words;
  for (const char* syllable : {"la", "lu", "li", "lo"}) {
    words += Lyric(words.empty() ? 0 : 480, syllable);
  }
  return words;
}

// A note at each syllable's time on each of `lines` (channel 0 to 15, and
// the key of its first note), with the syllables themselves where `sung`.
std::string Notes(std::initializer_list<std::pair<int, int>> lines, bool sung = false) {
  static const char* const kSyllables[] = {"la", "lu", "li", "lo"};
  std::string notes;
  for (int i = 0; i < 4; ++i) {
    if (sung) notes += Lyric(0, kSyllables[i]);
    for (const auto& [channel, key] : lines) notes += NoteOnAt(0, channel, key + i);
    bool first = true;
    for (const auto& [channel, key] : lines) {
      notes += NoteOffAt(first ? 480 : 0, channel, key + i);
      first = false;
    }
  }
  return notes;
}

MelodyFacts MelodyOf(const std::string& file, std::optional<MelodyPick> pick = std::nullopt) {
  ReadOptions options;
  options.format = OutputFormat::kUltraStar;
  options.melody = pick;
  return PrepareSong(file, options).melody;
}

TEST(PrepareSong, TheUltraStarMelodyIsTheLineAtTheSyllablesNeverTheDrums) {
  const struct {
    const char* name;
    std::string file;
    MelodyPick line;
  } cases[] = {
      // The bass keeps the beat too, but lies lower.
      {"words on a track of their own",
       Song({Words(), Notes({{3, 36}}), Notes({{0, 67}})}),
       {3, 1}},
      {"words on the melody's track", Song({Notes({{2, 64}}, true), Notes({{0, 40}})}), {1, 3}},
      // The drums play at every syllable, and high: they are never the tune.
      {"a drum channel that coincides", Song({Words(), Notes({{9, 81}, {4, 72}})}), {2, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MelodyFacts melody = MelodyOf(c.file);
    EXPECT_EQ(melody.line.track, c.line.track);
    EXPECT_EQ(melody.line.channel, c.line.channel);
    EXPECT_EQ(melody.syllables, 4u);
    EXPECT_EQ(melody.freestyle, 0u);
  }
}

TEST(PrepareSong, MelodyNamesATrackOrOneOfItsChannels) {
  const std::string file = Song({Words(), Notes({{0, 60}, {1, 72}})});
  // Both channels, one voice: the higher.
  EXPECT_EQ(MelodyOf(file, MelodyPick{2, 0}).notes.front().key, 72);
  EXPECT_EQ(MelodyOf(file, MelodyPick{2, 1}).notes.front().key, 60);
  EXPECT_THROW(MelodyOf(file, MelodyPick{1, 0}), RunStop);
  EXPECT_THROW(MelodyOf(file, MelodyPick{2, 10}), RunStop);
}

TEST(PrepareSong, AnUltraStarSongWithoutANoteStops) {
  EXPECT_THROW(MelodyOf(Song({Words()})), RunStop);
  EXPECT_THROW(MelodyOf(Song({Notes({{9, 36}}, true)})), RunStop);
}

}  // namespace ultrastar

// An UTAU sequence read from a stream (a pipe, a large file) is read whole:
// the same song, its words and their set, whatever the reads' sizes.
TEST(PrepareSong, AStreamedUtauSequenceIsTheSongItIsHeldWhole) {
  std::string ust = "\xEF\xBB\xBF[#VERSION]\nUST Version2.0\n[#SETTING]\nTempo=100,00\n";
  for (int n = 0; n < 400; ++n) {  // some 20 KB, more than a few reads
    ust += "[#" + std::to_string(1000 + n).substr(1) + "]\nLength=480\nLyric=a la\n";
  }
  ReadOptions options;
  options.format = OutputFormat::kLrc;
  const PreparedSong held = PrepareSong(ust, options);
  for (const std::size_t pieces : {7, 4096, 1 << 20}) {
    SCOPED_TRACE(pieces);
    MemoryStream stream{ust, pieces};
    const PreparedSong streamed = PrepareSong(stream, options);
    EXPECT_EQ(streamed.encoding, Encoding::kUtf8);
    ASSERT_TRUE(streamed.vocal);
    EXPECT_EQ(streamed.vocal->notes.size(), held.vocal->notes.size());
    EXPECT_EQ(streamed.table.syllables.size(), 400u);
    EXPECT_EQ(streamed.table.syllables[399].Text(), "la");
    EXPECT_EQ(streamed.tempo.CentisecondsAt(480 * 399), 23940u);  // 0.6 s a quarter
  }
}

}  // namespace
}  // namespace lyraskein
