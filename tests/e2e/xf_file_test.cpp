// A Yamaha XF karaoke file, made from a bundled song by
// tests/fixtures/xf/make_xf.py: its words kept in an XFKM chunk after the
// tracks, with the maker's layout marks and a reading after each kanji.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "event_lines.h"

namespace {

using e2e::Beat;
using e2e::Mode;
using e2e::RunBinary;
using e2e::RunResult;
using e2e::TempDir;

const std::string kXfSong = e2e::Fixture("xf/sakura_xf.mid");

// The script of `input` with `switches`, written to standard output.
std::string ScriptOf(const std::string& input, std::vector<std::string> switches = {}) {
  // The words beat by beat, where the test does not ask for the display.
  std::vector<std::string> args = {input, ""};
  if (std::find(switches.begin(), switches.end(), "--karaoke") == switches.end()) {
    args.push_back("--plain");
  }
  args.insert(args.end(), switches.begin(), switches.end());
  const RunResult run = RunBinary(args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  return run.out;
}

// The text a script shows on each beat, wherever on the screen.
std::vector<std::string> BeatTexts(const std::string& script) {
  std::vector<std::string> beats;
  std::string beat;
  std::size_t at = 0;
  while (at < script.size()) {
    const std::size_t end = script.find("\r\n", at);
    const std::string line = script.substr(at, end - at);
    at = end + 2;
    if (line.starts_with("@")) continue;
    if (line.ends_with(";")) {
      beat += line.substr(0, line.size() - 1);
      continue;
    }
    beats.push_back(beat + line);
    beat.clear();
  }
  return beats;
}

TEST(XfFile, ConvertsToItsOwnLinesAndPagesWithoutMarksOrReadings) {
  // "/" after a bar's last syllable starts a new line, "<" a new page (a
  // verse: lines 4 and 7 stay empty); "^" is the blank after those
  // syllables; ">" before や and "%" after み, and the readings, show nowhere.
  const std::string expected =
      Mode(23) + Beat(1, 1) + Beat(1, 1) + Beat(1, 1) + Beat(1, 1) + Beat(1, 1, "さ") +
      Beat(1, 3, "く") + Beat(1, 5, "ら ") + Beat(1, 8) + Beat(1, 8, "さ") + Beat(1, 10, "く") +
      Beat(1, 12, "ら ") + Beat(1, 15) + Beat(2, 1, "や") + Beat(2, 3, "よ") + Beat(2, 5, "い") +
      Beat(2, 7, "の") + Beat(2, 9, "空") + Beat(2, 11, "は ") + Beat(2, 14) + Beat(2, 14) +
      Beat(3, 1, "見") + Beat(3, 3, "わ") + Beat(3, 5, "た") + Beat(3, 7, "す") + Beat(3, 9, "限") +
      Beat(3, 11, "り ") + Beat(3, 14) + Beat(3, 14) + Beat(5, 1, "か") + Beat(5, 3, "す") +
      Beat(5, 5, "み") + Beat(5, 7, "か") + Beat(5, 9, "雲") + Beat(5, 11, "か ") + Beat(5, 14) +
      Beat(5, 14) + Beat(6, 1, "匂") + Beat(6, 3, "い") + Beat(6, 5, "ぞ") + Beat(6, 7, "出") +
      Beat(6, 9, "ず") + Beat(6, 11, "る ") + Beat(6, 14) + Beat(6, 14) + Beat(8, 1, "い") +
      Beat(8, 3, "ざ") + Beat(8, 5, "や ") + Beat(8, 8) + Beat(8, 8, "い") + Beat(8, 10, "ざ") +
      Beat(8, 12, "や ") + Beat(8, 15) + Beat(9, 1, "見") + Beat(9, 3, "に") + Beat(9, 5, "ゆ") +
      Beat(9, 7, "か") + Beat(9, 9, "ん") + Beat(9, 11) + Beat(9, 11) + Beat(9, 11);
  EXPECT_EQ(ScriptOf(kXfSong, {"--to=utf-8"}), expected);
}

TEST(XfFile, RubyShowsEachReadingAfterItsKanjiWithoutItsBlanks) {
  const std::vector<std::string> words = {
      "さ",     "く",       "ら ", "さ",     "く",       "ら ", "や",       "よ",       "い",
      "の",     "空(そら)", "は ", "見(み)", "わ",       "た",  "す",       "限(かぎ)", "り ",
      "か",     "す",       "み",  "か",     "雲(くも)", "か ", "匂(にお)", "い",       "ぞ",
      "出(い)", "ず",       "る ", "い",     "ざ",       "や ", "い",       "ざ",       "や ",
      "見(み)", "に",       "ゆ",  "か",     "ん"};
  std::vector<std::string> shown;
  for (const std::string& text : BeatTexts(ScriptOf(kXfSong, {"/Ruby", "--to=utf-8"}))) {
    if (!text.empty()) shown.push_back(text);
  }
  EXPECT_EQ(shown, words);
}

TEST(XfFile, TheKaraokeDisplayShowsTheReadingsAboveTheirKanjiUnlessNoRubyHidesThem) {
  // (The whole script is a golden copy; see karaoke_test.cpp.)
  const std::string shown = ScriptOf(kXfSong, {"--karaoke", "--to=utf-8"});
  const std::string hidden = ScriptOf(kXfSong, {"--karaoke", "--to=utf-8", "--No-Ruby"});
  for (const std::string reading : {"そら", "み", "かぎ", "くも", "にお", "い"}) {
    EXPECT_NE(shown.find("\r\n" + reading + ";\r\n"), std::string::npos) << reading;
  }
  EXPECT_EQ(hidden.find("そら"), std::string::npos);
  EXPECT_EQ(hidden.find("かぎ"), std::string::npos);
  // The plain script is as it was with either.
  EXPECT_EQ(ScriptOf(kXfSong, {"/noruby"}), ScriptOf(kXfSong));
  const RunResult both = RunBinary({kXfSong, "", "--ruby", "--no-ruby"});
  EXPECT_EQ(both.status, 1);
  EXPECT_NE(both.err.find("--ruby and --no-ruby"), std::string::npos) << both.err;
}

TEST(XfFile, InfoCountsTheReadingsAndNamesTheCountIns) {
  const RunResult run = RunBinary({"--info", kXfSong});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\nreadings: 7 (above their kanji in the karaoke display; --no-ruby "
                         "hides them)\ncount-ins: 4 marks before 2:1\n"),
            std::string::npos)
      << run.out;
}

TEST(XfFile, TheSameWordsOnTheSameBeatsAsTheSongItWasMadeFrom) {
  // The original has no marks: its lines follow the width rule alone.
  const std::string original = ScriptOf(e2e::Fixture("encodings/sakura_sjis.mid"));
  const std::string xf = ScriptOf(kXfSong);
  EXPECT_NE(xf, original);
  EXPECT_EQ(BeatTexts(xf), BeatTexts(original));
  EXPECT_EQ(BeatTexts(xf).size(), 60u);
}

TEST(XfFile, ADamagedKaraokeChunkEndsWith217AndLeavesTheOldScript) {
  const std::string song = e2e::ReadFile(kXfSong);
  const std::size_t chunk = song.find("XFKM");
  ASSERT_NE(chunk, std::string::npos);
  struct Case {
    const char* name;
    std::string bytes;
    std::string report;
  };
  std::string note = song;
  note[chunk + 8 + 1] = '\x90';  // the status of the $Lyrc cue
  std::string longer = song;
  longer[chunk + 6] = '\x10';  // a length of some 4 KB more than there is
  const Case cases[] = {
      {"a note among the events", note,
       "byte " + std::to_string(chunk + 9) +
           ": status byte 90 in the XFKM chunk (it holds meta events only)"},
      {"a length past the file", longer,
       "byte " + std::to_string(chunk + 4) +
           ": XFKM chunk of 4201 bytes runs past the end of the file"},
      {"cut short", song.substr(0, song.size() - 5),
       "byte " + std::to_string(chunk + 4) +
           ": XFKM chunk of 361 bytes runs past the end of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    e2e::WriteFile(dir / "song.mid", c.bytes);
    e2e::WriteFile(dir / "song.wrd", "old script");
    const RunResult run = RunBinary({dir / "song.mid", dir / "song.wrd"});
    EXPECT_EQ(run.status, 217);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "lyraskein: " + dir / "song.mid" + ": invalid MIDI file: " + c.report + "\n");
    EXPECT_EQ(e2e::ReadFile(dir / "song.wrd"), "old script");
  }
}

}  // namespace
