#include "lyrics/lrc_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "midi_bytes.h"
#include "song/song.h"
#include "string_sink.h"

namespace lyraskein {
namespace {

using midi_bytes::Lyric;
using midi_bytes::Song;
using midi_bytes::Tempo;
using midi_bytes::Text;

TEST(LrcTime, MinutesSecondsAndCentiseconds) {
  const struct {
    Centiseconds time;
    const char* spelled;
  } cases[] = {{0, "00:00.00"},    {5, "00:00.05"},       {199, "00:01.99"},     {5999, "00:59.99"},
               {6000, "01:00.00"}, {599'999, "99:59.99"}, {600'000, "100:00.00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spelled);
    EXPECT_EQ(LrcTime(c.time), c.spelled);
  }
}

TEST(LrcLine, EachSyllableAfterItsTimeAndTheEndAfterTheLast) {
  const struct {
    const char* name;
    TimedLine line;
    const char* spelled;
  } cases[] = {
      {"one syllable", {{{"la", 150}}, 200}, "[00:01.50]<00:01.50>la<00:02.00>\n"},
      {"blanks between words stay",
       {{{"Twin", 192}, {"kle, ", 240}, {"star", 288}}, 384},
       "[00:01.92]<00:01.92>Twin<00:02.40>kle, <00:02.88>star<00:03.84>\n"},
      {"a word broken at the line's end keeps its hyphen",
       {{{"lit", 6000}, {"tle", 6050, true}}, 6100},
       "[01:00.00]<01:00.00>lit<01:00.50>tle-<01:01.00>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LrcLine(c.line), c.spelled);
  }
}

// The whole file of a small song: 480 ticks a quarter note, 120 a minute
// unless a tempo says otherwise.
std::string LrcOf(const std::string& file, bool ruby = false) {
  ReadOptions read;
  read.format = OutputFormat::kLrc;
  read.ruby = ruby;
  const PreparedSong song = PrepareSong(file, read);
  std::string out;
  StringSink sink(out);
  ScriptOptions options;
  options.maker = "lyraskein 9.9";
  WriteScript(song, options, sink);
  return out;
}

TEST(WriteLrc, TheSongsOwnLinesTimedThroughItsTempo) {
  const struct {
    const char* name;
    std::string file;
    const char* lrc;
  } cases[] = {
      {"a karaoke file: its title (its second @T names no singer for sure), its marks gone, "
       "a line's last syllable held until the next line",
       Song({Text(0, "@TStar") + Text(0, "@TAnn Lee"),
             Lyric(960, "\\Twin") + Lyric(480, "kle") + Lyric(480, "/lit") + Lyric(480, "tle")}),
       "[ti:Star]\n[length:00:03]\n[by:lyraskein 9.9]\n"
       "[00:01.00]<00:01.00>Twin<00:01.50>kle<00:02.00>\n"
       "[00:02.00]<00:02.00>lit<00:02.50>tle<00:02.50>\n"},
      {"a rest: the last syllable of a line is held a whole note at most; the song's last "
       "until the song ends",
       Song({Tempo(0, 1'000'000),
             Lyric(0, "a") + Lyric(480, "b\r") + Lyric(9600, "c") + midi_bytes::NoteOn(960, 60)}),
       "[length:00:23]\n[by:lyraskein 9.9]\n"
       "[00:00.00]<00:00.00>a<00:01.00>b<00:05.00>\n"
       "[00:21.00]<00:21.00>c<00:23.00>\n"},
      {"blanks that open or end a line go",
       Song({Lyric(0, " one ") + Lyric(480, "two ") + Lyric(480, "/ three")}),
       "[length:00:01]\n[by:lyraskein 9.9]\n"
       "[00:00.00]<00:00.00>one <00:00.50>two<00:01.00>\n"
       "[00:01.00]<00:01.00>three<00:01.00>\n"},
      {"a syllable of blanks alone opening a line goes, its time with it",
       Song({Lyric(0, "one") + Lyric(480, "/ ") + Lyric(480, "two")}),
       "[length:00:01]\n[by:lyraskein 9.9]\n"
       "[00:00.00]<00:00.00>one<00:00.50>\n"
       "[00:01.00]<00:01.00>two<00:01.00>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LrcOf(c.file), c.lrc);
  }
}

}  // namespace
}  // namespace lyraskein
