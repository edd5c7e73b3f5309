/*
 * Follows a UST sequence from detection to the events and notes read from it. The small parts
 * (IsUstFile, ShownUstLyric, TryUstTempo) are checked with tables of cases, the whole reading
 * through ReadUst, which collects what ReadUstSong hands to its sink and what it stores in the
 * song. Input that can't be read is expected to stop the run, and StopOf returns that stop for
 * checking.
 */
#include "ust/ust_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi_reading.h"
#include "run_stop.h"

namespace lyraskein {
namespace {

using midi_reading::Word;

// The settings section is what decides: it is enough alone, while a version section without it is
// not. A byte order mark or empty lines may come first, but a numbered note section before the
// settings rules the file out.
TEST(UstDetection, WantsItsSettingsBeforeItsFirstNote) {
  struct Case {
    std::string input;
    bool ust;
  };
  const Case cases[] = {
      {"[#VERSION]\r\nUST Version1.2\r\n[#SETTING]\r\nTempo=120\r\n[#0000]\r\n", true},
      {"[#SETTING]\nTempo=120\n", true},
      {"\xEF\xBB\xBF[#VERSION]\nUST Version2.0\nCharset=UTF-8\n[#SETTING]\n", true},
      {"\n\n[#SETTING]\n", true},
      {"[#VERSION]\nUST Version1.2\n[#0000]\nLength=480\n", false},  // no settings
      {"[#0000]\nLength=480\n[#SETTING]\n", false},
      {"[Common]\nName=Voice1\n", false},
      {"1\t1\t1\t00001:01:000\t\x89\xcc\x8e\x8c\t\tla\r\n", false},  // an event list
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(IsUstFile(c.input), c.ust);
  }
}

// Rests and held notes come back with an empty text, so the kind alone tells them apart. What
// stands before a blank doesn't change the kind: "a R" is a rest as "R" is, and an empty lyric is
// a rest too.
TEST(UstLyricForms, ShowTheSyllableAlone) {
  using Kind = UstLyric::Kind;
  struct Case {
    std::string lyric;
    Encoding set;
    Kind kind;
    std::string shown;
  };
  const std::string ka = "\xE3\x81\x8B";  // か in UTF-8
  const std::string sa = "\x82\xB3";      // さ in Shift_JIS
  const Case cases[] = {
      {ka, Encoding::kUtf8, Kind::kSyllable, ka},
      {"a " + ka, Encoding::kUtf8, Kind::kSyllable, ka},  // VCV: the vowel before
      {"- " + ka, Encoding::kUtf8, Kind::kSyllable, ka},  // VCV: a phrase's first
      {"a R", Encoding::kUtf8, Kind::kRest, ""},          // VCV: a phrase's end
      {ka + "F4", Encoding::kUtf8, Kind::kSyllable, ka},  // a tone suffix
      {ka + "C#3", Encoding::kUtf8, Kind::kSyllable, ka},
      {"?" + sa, Encoding::kShiftJis, Kind::kSyllable, sa},
      {sa + "A4", Encoding::kShiftJis, Kind::kSyllable, sa},
      // 83 41 is ア: its second byte is "A", no tone suffix.
      {"\x83\x41"
       "4",
       Encoding::kShiftJis, Kind::kSyllable,
       "\x83\x41"
       "4"},
      {"C4", Encoding::kUtf8, Kind::kSyllable, "C4"},  // nothing before the suffix
      {"R", Encoding::kShiftJis, Kind::kRest, ""},
      {"r", Encoding::kShiftJis, Kind::kRest, ""},
      {"", Encoding::kShiftJis, Kind::kRest, ""},
      {"+", Encoding::kShiftJis, Kind::kHeld, ""},
      {"+~", Encoding::kShiftJis, Kind::kHeld, ""},
      {"+*", Encoding::kShiftJis, Kind::kHeld, ""},
      {"-", Encoding::kShiftJis, Kind::kHeld, ""},
      {"\x81\x5B", Encoding::kShiftJis, Kind::kHeld, ""},    // ー
      {"\xE3\x83\xBC", Encoding::kUtf8, Kind::kHeld, ""},    // ー
      {"a \xE3\x83\xBC", Encoding::kUtf8, Kind::kHeld, ""},  // VCV ー
      {"la", Encoding::kCp1252, Kind::kSyllable, "la"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lyric);
    const UstLyric shown = ShownUstLyric(c.lyric, c.set);
    EXPECT_EQ(shown.kind, c.kind);
    EXPECT_EQ(shown.text, c.shown);
  }
}

// The result is 60,000,000 divided by the beats per minute, rounded to the nearest: 90 gives
// 666,666.67, so 666667, and 145.5 gives 412371. A tempo of 3 would need 20,000,000, more than the
// 16,777,215 that three bytes hold.
TEST(UstTempo, ReadsADecimalWithAPointOrAComma) {
  struct Case {
    std::string text;
    bool tempo;
    std::uint32_t micros;
  };
  const Case cases[] = {
      {"120", true, 500000}, {"120.00", true, 500000}, {"120,00", true, 500000},
      {"90", true, 666667},  {"145.5", true, 412371},  {" 150 ", true, 400000},
      {"0", false, 0},       {"", false, 0},           {"12o", false, 0},
      {"1.2.3", false, 0},   {"-120", false, 0},       {"3", false, 0},  // over 3 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint32_t micros = 0;
    EXPECT_EQ(TryUstTempo(c.text, micros), c.tempo);
    // After a refusal only the return value counts; what micros then holds is left open.
    if (c.tempo) {
      EXPECT_EQ(micros, c.micros);
    }
  }
}

// Entries and ticks are parallel lists: ticks[n] is the tick of entries[n], kept apart because the
// Entry built here carries no tick.
struct UstRead {
  std::vector<midi_reading::Entry> entries;
  std::vector<std::int64_t> ticks;
  std::int32_t lastMeasure = 0;
  UstSong song;
};

// Reads a whole sequence and keeps everything it yields. A stop raised while reading passes
// through to the caller, so tests of bad input wrap this call in StopOf.
UstRead ReadUst(const std::string& input) {
  struct Sink : EventSink {
    void Add(const EventEntry& entry) override {
      // The fields are copied into strings of their own, so the entries can be compared after the
      // reading is over.
      read->entries.push_back(midi_reading::Entry{std::string(entry.measure),
                                                  std::string(entry.beat), entry.kind,
                                                  std::string(entry.value), entry.breakBefore});
      read->ticks.push_back(entry.tick);
    }
    // A local struct can't use the variables of the function around it, so it reaches the result
    // through this pointer.
    UstRead* read = nullptr;
  } sink;
  UstRead read;
  // Has to come before ReadUstSong, since Add writes through the pointer without testing it.
  sink.read = &read;
  read.lastMeasure = ReadUstSong(input, sink, read.song);
  return read;
}

// At 480 ticks a beat and 1920 a measure, the first rest puts "la" at tick 480, measure 1 beat 2.
// The held note runs to 1920 and the second rest to 3840, so "li" opens measure 3, and "lo" at
// 4080 is still on its first beat. A rest's line break goes to the syllable after it, but the rest
// before the first syllable leaves none.
TEST(UstReading, HandsOverSyllablesAtTheirTicksWithRestsAsBreaks) {
  const std::string input =
      "[#VERSION]\r\nUST Version1.2\r\n[#SETTING]\r\nTempo=120.00\r\nProjectName=song\r\n"
      "[#0000]\r\nLength=480\r\nLyric=R\r\nNoteNum=60\r\n"
      "[#0001]\r\nLength=480\r\nLyric=la\r\nNoteNum=69\r\n"
      "[#0002]\r\nLength=960\r\nLyric=+\r\nNoteNum=69\r\n"  // held
      "[#0003]\r\nLength=1920\r\nLyric=\r\nNoteNum=60\r\n"  // a rest: a new line
      "[#0004]\r\nLength=240\r\nLyric=li\r\nNoteNum=71\r\nTempo=150\r\n"
      "[#0005]\r\nLength=240\r\nLyric=lo\r\nNoteNum=72\r\n"
      "[#TRACKEND]\r\n"
      "[#0006]\r\nLength=480\r\nLyric=past the end\r\n";
  const UstRead read = ReadUst(input);
  const std::vector<midi_reading::Entry> expected = {
      Word("1", "2", "la"),
      Word("3", "1", "li", LineBreak::kLine),
      Word("3", "1", "lo"),
  };
  EXPECT_EQ(read.entries, expected);
  EXPECT_EQ(read.ticks, (std::vector<std::int64_t>{480, 3840, 4080}));
  EXPECT_EQ(read.lastMeasure, 3);
  EXPECT_EQ(read.song.encoding, Encoding::kShiftJis);
  EXPECT_EQ(read.song.name, "song");
  // "lo" starts at 4080 and lasts 240 ticks; the section after the track's end adds nothing.
  EXPECT_EQ(read.song.lastTick, 4320u);
  ASSERT_EQ(read.song.tempos.size(), 2u);
  EXPECT_EQ(read.song.tempos[0].tick, 0u);
  EXPECT_EQ(read.song.tempos[0].microsPerQuarter, 500000u);
  // A tempo inside a note section holds from that note's own tick, here the start of "li".
  EXPECT_EQ(read.song.tempos[1].tick, 3840u);
  EXPECT_EQ(read.song.tempos[1].microsPerQuarter, 400000u);
  const std::vector<SequenceNote>& notes = read.song.sequence.notes;
  // The held note gives no entry but is a note here, so there are four notes for three entries.
  ASSERT_EQ(notes.size(), 4u);  // the rests are no notes
  EXPECT_EQ(notes[0].noteNumber, 69);
  EXPECT_TRUE(notes[1].held);
  EXPECT_EQ(notes[2].tick, 3840u);
  EXPECT_EQ(notes[2].length, 240u);
  EXPECT_TRUE(read.song.sequence.ust);
  EXPECT_EQ(read.song.sequence.originTick, 0u);
}

// Shift_JIS is the default. The charset's name is matched whatever its case, a byte order mark is
// enough without a Charset line, and such a line counts only before the first note.
TEST(UstReading, TakesUtf8WhereACharsetLineOrAByteOrderMarkSaysSo) {
  const std::string notes = "[#0000]\nLength=480\nLyric=la\n";
  struct Case {
    std::string input;
    Encoding set;
  };
  const Case cases[] = {
      {"[#VERSION]\nUST Version2.0\nCharset=UTF-8\n[#SETTING]\n" + notes, Encoding::kUtf8},
      {"[#SETTING]\nCharset=utf-8\n" + notes, Encoding::kUtf8},
      {"\xEF\xBB\xBF[#SETTING]\n" + notes, Encoding::kUtf8},
      {"[#SETTING]\nCharset=Shift_JIS\n" + notes, Encoding::kShiftJis},
      {"[#SETTING]\n" + notes + "Charset=UTF-8\n", Encoding::kShiftJis},  // after a note
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(ReadUst(c.input).song.encoding, c.set);
  }
}

// A lyric never holds a CR: a lone CR ends its line as CR LF and LF do (a
// fuzzed sequence once put one into an LRC line).
TEST(UstReading, EveryKindOfLineEndEndsAValue) {
  for (const std::string_view end : {"\r\n", "\n", "\r"}) {
    // Printed with escapes, as a bare CR or LF would not be visible in a failure's trace.
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    std::string input = "[#SETTING]|Tempo=120|[#0000]|Length=480|Lyric=la|NoteNum=69|";
    // Each "|" stands for a line end. The search can resume at the same place because no
    // replacement contains a "|".
    for (std::size_t at = input.find('|'); at != std::string::npos; at = input.find('|', at)) {
      input.replace(at, 1, end);
    }
    const UstRead read = ReadUst(input);
    EXPECT_EQ(read.entries, (std::vector<midi_reading::Entry>{Word("1", "1", "la")}));
    ASSERT_EQ(read.song.sequence.notes.size(), 1u);
    EXPECT_EQ(read.song.sequence.notes[0].noteNumber, 69);
  }
}

// One rest and one held note: both are read without fault, yet neither gives a syllable, so the
// run ends with kNoLyrics.
TEST(UstReading, ASequenceWithoutASyllableHasNothingToConvert) {
  const RunStop stop = StopOf([] {
    ReadUst("[#SETTING]\nTempo=120\n[#0000]\nLength=480\nLyric=R\n[#0001]\nLength=480\nLyric=+\n");
  });
  EXPECT_EQ(stop.kind, RunStop::Kind::kFatal);
  EXPECT_EQ(stop.fatal, Fatal::kNoLyrics);
}

// The offset points at the value inside a note, at the start of the line for a tempo in the
// settings, and at the note's header when Length is missing and there is no value to point at.
TEST(UstReading, ANumberThatIsNoneIsAnInvalidFileNamingItsLine) {
  struct Case {
    std::string input;
    std::string message;
    std::string offending;
  };
  const Case cases[] = {
      {"[#SETTING]\n[#0000]\nLength=4x0\nLyric=la\n",
       "note [#0000]: Length=4x0 is no length in ticks", "4x0"},
      {"[#SETTING]\n[#0000]\nLyric=la\n", "note [#0000]: Length= is no length in ticks", "[#0000]"},
      {"[#SETTING]\n[#0000]\nLength=480\nNoteNum=200\n",
       "note [#0000]: NoteNum=200 is no note number", "200"},
      {"[#SETTING]\nTempo=fast\n", "Tempo=fast is no tempo", "Tempo=fast"},
      {"[#SETTING]\n[#0000]\nLength=480\nTempo=0\n", "note [#0000]: Tempo=0 is no tempo", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const RunStop stop = StopOf([&] { ReadUst(c.input); });
    EXPECT_EQ(stop.kind, RunStop::Kind::kUnexpected);
    EXPECT_EQ(stop.failure, Failure::kInvalidUstFile);
    EXPECT_EQ(stop.message, c.message);
    // Searched from the end because an offending text may occur earlier too: "0" also stands in
    // "[#0000]" and "480", and the last one is the tempo's.
    EXPECT_EQ(stop.offset, static_cast<std::int64_t>(c.input.rfind(c.offending)));
  }
}

}  // namespace
}  // namespace lyraskein
