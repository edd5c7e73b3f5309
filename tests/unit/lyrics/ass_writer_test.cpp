/*
 * Checks ASS karaoke output from the smallest piece up: a time, a colour, one line's tagged text,
 * then whole scripts. The whole-script tests build a MIDI file in memory, pass it through
 * PrepareSong with the ASS format chosen, and catch what WriteScript sends to a StringSink. The
 * tagged text is compared with a literal and also read back into start times, so a duration that
 * drifts shows up as a syllable wiping at the wrong moment. Times are in centiseconds throughout.
 */
#include "lyrics/ass_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "midi_bytes.h"
#include "song/song.h"
#include "string_sink.h"

namespace lyraskein {
namespace {

using midi_bytes::Lyric;
using midi_bytes::Song;

// Hours take no leading zero, while minutes and seconds take two digits. The last case sits one
// centisecond below two hours: 359999 + 360000 = 719999, so every smaller field is at its highest.
TEST(AssTime, HoursMinutesSecondsAndCentiseconds) {
  const struct {
    Centiseconds time;
    const char* spelled;
  } cases[] = {{0, "0:00:00.00"},
               {199, "0:00:01.99"},
               {6000, "0:01:00.00"},
               {360000, "1:00:00.00"},
               {3'599'99 + 360000, "1:59:59.99"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spelled);
    EXPECT_EQ(AssTime(c.time), c.spelled);
  }
}

// The last pair of hex digits is red, so 31 gives 0000FF and 34, blue, gives FF0000. Code 0 comes
// out white, not black.
TEST(AssColour, TheDisplaysColoursInBlueGreenRed) {
  const struct {
    std::int32_t color;
    const char* spelled;
  } cases[] = {{0, "&H00FFFFFF"},  {30, "&H00000000"}, {31, "&H000000FF"}, {32, "&H0000FF00"},
               {33, "&H0000FFFF"}, {34, "&H00FF0000"}, {36, "&H00FFFF00"}, {37, "&H00C0C0C0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.color);
    EXPECT_EQ(AssColour(c.color), c.spelled);
  }
}

// The centisecond each syllable's wipe starts at, summing the durations of
// the tags before it from when the line is shown.
std::vector<Centiseconds> WipeStarts(const std::string& text, Centiseconds shownFrom) {
  std::vector<Centiseconds> starts;
  // Tag durations count from the moment the line appears, so the sum has to begin there and not at
  // the song's start.
  Centiseconds at = shownFrom;
  // Each tag is {\k or {\kf, a number of centiseconds, then }.
  for (std::size_t tag = text.find("{\\k"); tag != std::string::npos;
       tag = text.find("{\\k", tag + 1)) {
    // Steps over the three characters of {\k to reach either the f or the first digit.
    std::size_t digits = tag + 3;
    // Only a \kf tag carries a syllable here. A plain \k is a wait: it moves the clock on but
    // records no start.
    if (text.compare(digits, 1, "f") == 0) {
      starts.push_back(at);
      ++digits;
    }
    // Added after the start is recorded, so a tag's own length delays only what follows it. For
    // {\k192}{\kf48}Twin{\kf48}kle from 0, the wait brings the clock to 192, Twin is recorded
    // there, and 48 more puts kle at 240.
    at += std::stoull(text.substr(digits, text.find('}', digits) - digits));
  }
  return starts;
}

// Each duration runs to the next syllable's start, or to the line's end for the last: 500, 501 and
// an end of 700 give 1 and 199. In the third case the braces and backslash must be replaced,
// because ASS would read them as an override block and a line break.
TEST(AssKaraokeText, EverySyllableWipesFromItsOwnStart) {
  const struct {
    const char* name;
    TimedLine line;
    Centiseconds shownFrom;
    const char* spelled;
  } cases[] = {
      {"shown ahead: a wait first",
       {{{"Twin", 192}, {"kle", 240}}, 288},
       0,
       R"({\k192}{\kf48}Twin{\kf48}kle)"},
      {"shown as it is sung: no wait", {{{"a", 500}, {"b", 501}}, 700}, 500, R"({\kf1}a{\kf199}b)"},
      {"braces and backslashes show as themselves, full width",
       {{{"{x}\\N", 100, true}}, 150},
       0,
       "{\\k100}{\\kf50}\xEF\xBD\x9Bx\xEF\xBD\x9D\xEF\xBC\xBCN-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = AssKaraokeText(c.line, c.shownFrom);
    EXPECT_EQ(text, c.spelled);
    std::vector<Centiseconds> due;
    for (const TimedWord& word : c.line.words) due.push_back(word.start);
    // Durations are relative, so an error in one tag would shift every later syllable. Summing
    // them must give back the exact starts of the input.
    EXPECT_EQ(WipeStarts(text, c.shownFrom), due);
  }
}

// The Dialogue lines of a small song's ASS file: 480 ticks a quarter note at
// 120 a minute, so 96 ticks a tenth of a second.
std::vector<std::string> DialoguesOf(const std::string& file) {
  ReadOptions read;
  read.format = OutputFormat::kAss;
  const PreparedSong song = PrepareSong(file, read);
  std::string out;
  StringSink sink(out);
  WriteScript(song, ScriptOptions{}, sink);
  std::vector<std::string> dialogues;
  // The leading line break in the pattern keeps it to the start of a line. Searching again from at
  // + 1 leaves the break that ends one Dialogue line free to open the next.
  for (std::size_t at = out.find("\nDialogue: "); at != std::string::npos;
       at = out.find("\nDialogue: ", at + 1)) {
    dialogues.push_back(out.substr(at + 1, out.find('\n', at + 1) - at - 1));
  }
  return dialogues;
}

// Lines alternate between Upper and Lower. In the first case c is sung at 4.00 and appears at
// 1.00, three seconds ahead; d is sung at 4.50 but shares Upper with the first line, so it waits
// until that ends at 3.50 and opens with a wait of 100. The song's last syllable has no time left
// after it, hence \kf0.
TEST(WriteAss, TwoRowsInTurnEachLineShownAheadWhereItsRowIsFree) {
  const struct {
    const char* name;
    std::string file;
    std::vector<std::string> dialogues;
  } cases[] = {
      {"three seconds ahead where the row is free (from the start at most), else once its "
       "line ends",
       Song({Lyric(960, "a") + Lyric(480, "b") + Lyric(2400, "/c") + Lyric(480, "/d")}),
       {R"(Dialogue: 0,0:00:00.00,0:00:03.50,Upper,,0,0,0,,{\k100}{\kf50}a{\kf200}b)",
        R"(Dialogue: 0,0:00:01.00,0:00:04.50,Lower,,0,0,0,,{\k300}{\kf50}c)",
        R"(Dialogue: 0,0:00:03.50,0:00:04.50,Upper,,0,0,0,,{\k100}{\kf0}d)"}},
      {"a row still taken: shown once its line ends, less than a second ahead",
       Song({Lyric(0, "a") + Lyric(480, "/b") + Lyric(96, "/c")}),
       {R"(Dialogue: 0,0:00:00.00,0:00:00.50,Upper,,0,0,0,,{\kf50}a)",
        R"(Dialogue: 0,0:00:00.00,0:00:00.60,Lower,,0,0,0,,{\k50}{\kf10}b)",
        R"(Dialogue: 0,0:00:00.50,0:00:00.60,Upper,,0,0,0,,{\k10}{\kf0}c)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DialoguesOf(c.file), c.dialogues);
  }
}

TEST(WriteAss, ItsStylesTakeTheColoursSungAndWaiting) {
  ReadOptions read;
  read.format = OutputFormat::kAss;
  const PreparedSong song = PrepareSong(Song({Lyric(0, "a")}), read);
  std::string out;
  StringSink sink(out);
  ScriptOptions options;
  // The waiting colour comes first and the sung one second: 36 ends up as the secondary colour and
  // 33 as the primary. A \kf wipe fills from secondary to primary, so swapping them would show
  // words as sung before their time.
  options.colors = KaraokeColors{36, 33};
  WriteScript(song, options, sink);
  EXPECT_NE(out.find("[Script Info]\n"), std::string::npos);
  EXPECT_NE(out.find("\nScriptType: v4.00+\n"), std::string::npos);
  EXPECT_NE(out.find("\nPlayResX: 1280\nPlayResY: 720\n"), std::string::npos);
  // Primary (sung) yellow, secondary (waiting) cyan.
  EXPECT_NE(out.find("\nStyle: Upper,Sans,56,&H0000FFFF,&H00FFFF00,"), std::string::npos);
  EXPECT_NE(out.find("\nStyle: Lower,Sans,56,&H0000FFFF,&H00FFFF00,"), std::string::npos);
}

}  // namespace
}  // namespace lyraskein
