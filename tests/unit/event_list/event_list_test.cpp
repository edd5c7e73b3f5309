/*
 * Checks how the text of an event list becomes lines, a mode and events. ReadEvents takes the mode
 * as an argument: true keeps lyrics, false keeps text events, and time signatures are kept in
 * both; a further argument turns on the karaoke layout. The events view the list's text, so a list
 * must stay alive while its events are looked at. The first tests fix the rules on text held
 * whole, and the later ones feed lists through MemoryStream, a few bytes or very many a read, with
 * the whole reading as the measure. Readings that must fail run inside StopOf, which hands back
 * the stop for inspection.
 */
#include "event_list/event_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/stop.h"
#include "event_line.h"
#include "reading_helpers.h"
#include "run_stop.h"

namespace lyraskein {
namespace {

// Kept as std::string so that the tests can join them to literals and to each other with +.
const std::string kSignature(kKindTimeSignature);
const std::string kLyric(kKindLyric);
const std::string kText(kKindText);

// One line of a sequencer's event list, without its line end.
std::string Event(const std::string& position, const std::string& kind, const std::string& value) {
  return event_lines::EventLine(position, kind, value, "");
}

// A lyric line whose fields 1, 6 and 8 are each longer than a piece.
std::string LongFields(const std::string& value) {
  // The 100 extra bytes make sure that no single piece can hold field 1, 6 or 8. The value stays
  // in field 7, between two of the long fields, so a reader that shortens the line must still find
  // it there.
  const std::string piece(kStreamPiece + 100, 'x');
  return piece + "\t1\t--\t00002:01:000\t" + kLyric + "\t" + piece + "\t" + value + "\t" + piece;
}

// A line that fills a piece but for the one byte after it.
std::string PieceLongLine() {
  // The line comes to kStreamPiece - 1 bytes, whatever the length of its leading fields. A CR put
  // after it is then byte kStreamPiece, and whether an LF follows can't be told from that piece
  // alone.
  const std::string start = Event("00001:01:000", kText, "");
  return start + std::string(kStreamPiece - 1 - start.size(), 'x');
}

// Copies each value out of the views, so the result may outlive the list. The list itself must
// still be alive during the call.
std::vector<std::string> Values(const ReadResult& read) {
  std::vector<std::string> values;
  for (const EventEntry& entry : read.events) values.emplace_back(entry.value);
  return values;
}

// LF followed by CR is two line ends, not one: after "d" the LF closes that line and the CR closes
// an empty one, which gives the "" before "e". Only CR followed by LF counts as a pair.
TEST(ForEachLine, EndsLinesAtLfCrLfAndLoneCr) {
  std::vector<std::string> lines;
  ForEachLine("a\r\nb\nc\rd\n\re", [&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
}

// Both calls add to the same vector, so the single "a" also shows that an empty text gives no line
// at all.
TEST(ForEachLine, AFinalLineEndAddsNoEmptyLine) {
  std::vector<std::string> lines;
  ForEachLine("a\r\n", [&](std::string_view line) { lines.emplace_back(line); });
  ForEachLine("", [&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(lines, (std::vector<std::string>{"a"}));
}

// The search is for the kind with a TAB on both sides, not for a well-formed event, so a match
// here doesn't promise that ReadEvents will retain a line.
TEST(DetectLyricMode, NeedsTabLyricTabAnywhereInALine) {
  EXPECT_TRUE(DetectLyricMode(Event("00001:01:000", kLyric, "a")));
  EXPECT_TRUE(DetectLyricMode("x\ty\t" + kLyric + "\tz"));            // not field 5: still counts
  EXPECT_FALSE(DetectLyricMode("1\t2\t3\t00001:01:000\t" + kLyric));  // no TAB after it
  EXPECT_FALSE(DetectLyricMode(Event("00001:01:000", kText, "a")));
  EXPECT_FALSE(DetectLyricMode("\x1A" + Event("00001:01:000", kLyric, "a")));  // after the end
}

TEST(ReadEvents, KeepsLyricsAndSignaturesInLyricMode) {
  // The heading line and the note have kinds that no mode keeps; they must be passed over without
  // a stop, even though the heading's position, "pos", is no number.
  std::string input = "No.\tTr\tCh\tpos\tkind\tGate\tvalue\r\n" +
                      Event("00001:01:000", kSignature, "3/4 24 8") + "\r\n" +
                      Event("00001:01:000", kText, "dropped") + "\r\n" +
                      Event("00001:01:000", "\xC9\xB0\xC4", "60") + "\r\n" +  // a note
                      Event("00002:03:480", kLyric, "ka") + "\r\n";
  ReadResult read = ReadEvents(input, true);
  ASSERT_EQ(read.events.size(), 2u);
  EXPECT_EQ(read.events[0].kind, EventKind::kTimeSignature);
  EXPECT_EQ(read.events[1].kind, EventKind::kLyric);
  EXPECT_EQ(read.events[1].measure, "00002");
  EXPECT_EQ(read.events[1].beat, "03");
  EXPECT_EQ(read.events[1].value, "ka");
  EXPECT_EQ(read.measureCount, 2);
}

// The count is the measure number of the last event, 3, and not the number of events or of
// different measures, which would be 2.
TEST(ReadEvents, KeepsTextEventsWhenThereIsNoLyric) {
  std::string input =
      Event("00001:01:000", kText, "la") + "\n" + Event("00003:02:000", kText, "li");
  ReadResult read = ReadEvents(input, false);
  EXPECT_EQ(Values(read), (std::vector<std::string>{"la", "li"}));
  EXPECT_EQ(read.measureCount, 3);
}

// The limit is in bytes, not characters: 29 are kept and 30 are emptied. Fourteen two-byte
// characters and an "a" make 28 + 1 = 29 and stay; fifteen make 30 and go. A command is known by
// its first byte, so "@KMIDI KARAOKE FILE" and "^x" are emptied while "a@" stays.
TEST(ReadEvents, ValueRuleEmptiesCommandsAndLongValues) {
  const std::string fullWidth = "\x82\xA0";  // あ
  std::string fourteenAndOne;
  for (int i = 0; i < 14; ++i) fourteenAndOne += fullWidth;
  std::string fifteen = fourteenAndOne.substr(0, 28) + fullWidth;
  std::vector<std::string> values = {"@KMIDI KARAOKE FILE",
                                     "^x",
                                     std::string(29, 'a'),
                                     std::string(30, 'a'),
                                     fourteenAndOne + "a",
                                     fifteen,
                                     "a@"};
  std::string input;
  // All seven lines must come back as events: the value rule empties a value but doesn't drop its
  // entry, so the expected list has a "" in each emptied place.
  for (const std::string& value : values) input += Event("00001:01:000", kLyric, value) + "\r\n";
  EXPECT_EQ(
      Values(ReadEvents(input, true)),
      (std::vector<std::string>{"", "", std::string(29, 'a'), "", fourteenAndOne + "a", "", "a@"}));
}

// The order shows at the limit: "/" and 29 letters are 30 bytes, which the value rule would empty,
// but with the mark off first 29 remain and are kept. "/@T title" goes the other way, since only
// without its mark does it start with "@". In "@/x" the slash isn't the first byte, so it makes no
// break.
TEST(ReadEvents, KaraokeLayoutTakesTheLineMarkOffBeforeTheValueRule) {
  struct Case {
    std::string value;
    std::string kept;
    LineBreak breakBefore;
  } cases[] = {
      {"/Lit", "Lit", LineBreak::kLine},
      {"\\Twin", "Twin", LineBreak::kVerse},
      {"<Up", "Up", LineBreak::kVerse},
      {"/", "", LineBreak::kLine},
      {"//x", "/x", LineBreak::kLine},      // one mark only
      {"/@T title", "", LineBreak::kLine},  // no command left for the player
      {"/" + std::string(29, 'a'), std::string(29, 'a'), LineBreak::kLine},
      {"are./ ", "are.", LineBreak::kNone},  // the mark at its end is the next one's
      {"show-", "show", LineBreak::kNone},
      {"@/x", "", LineBreak::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Held in a variable because the entries of both readings below view it.
    const std::string input = Event("00001:01:000", kText, c.value);
    ReadResult karaoke = ReadEvents(input, false, true);
    ASSERT_EQ(karaoke.events.size(), 1u);
    EXPECT_EQ(karaoke.events[0].value, c.kept);
    EXPECT_EQ(karaoke.events[0].breakBefore, c.breakBefore);
    // Without the layout the mark is a character like any other.
    ReadResult plain = ReadEvents(input, false);
    EXPECT_EQ(plain.events[0].breakBefore, LineBreak::kNone);
    // The expected value comes from the rule applied to the unstripped text, so "/" and 29
    // letters, kept in the karaoke reading, is empty here.
    EXPECT_EQ(plain.events[0].value, ApplyValueRule(c.value));
  }
}

// The syllable after a mark at the end of one starts the line, whatever
// comes between them; a hyphen joins two syllables. Without the layout the
// list keeps its bytes.
TEST(ReadEvents, KaraokeLayoutPassesAnEndMarkToTheNextSyllable) {
  // The line mark of "are./ " waits past the time signature, which takes no break, and reaches
  // "\When", whose own verse mark wins. The verse mark of "ing\" goes to "@T Twinkle", which takes
  // the break although its value is emptied. "-/" is nothing but marks: its value is empty, it
  // sets both flags, and its line break goes to "Up ".
  const std::string input =
      Event("00001:01:000", kText, "are./ ") + "\r\n" +
      Event("00001:03:000", kSignature, "3/4 24 8") + "\r\n" +
      Event("00002:01:000", kText, "\\When") + "\r\n" +  // a verse beats the line
      Event("00002:02:000", kText, "show-") + "\r\n" + Event("00002:03:000", kText, "ing\\") +
      "\r\n" + Event("00003:01:000", kText, "@T Twinkle") + "\r\n" +
      Event("00003:02:000", kText, "-/") + "\r\n" + Event("00004:01:000", kText, "Up ");
  struct Expected {
    std::string value;
    LineBreak breakBefore;
    bool lineAtEnd;
    bool joiningHyphen;
  };
  // One entry for each input line, in order. lineAtEnd is set for a verse mark too, as "ing"
  // shows; which break it was is seen only on the next syllable. The space after "are./" goes with
  // the mark, while "Up ", with no mark, keeps its space.
  const Expected expected[] = {
      {"are.", LineBreak::kNone, true, false},   {"3/4 24 8", LineBreak::kNone, false, false},
      {"When", LineBreak::kVerse, false, false}, {"show", LineBreak::kNone, false, true},
      {"ing", LineBreak::kNone, true, false},    {"", LineBreak::kVerse, false, false},
      {"", LineBreak::kNone, true, true},        {"Up ", LineBreak::kLine, false, false},
  };
  const ReadResult karaoke = ReadEvents(input, false, true);
  // An ASSERT, since the loop indexes the events by the size of the expected array and would run
  // past the end of a shorter result.
  ASSERT_EQ(karaoke.events.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].value);
    EXPECT_EQ(karaoke.events[i].value, expected[i].value);
    EXPECT_EQ(karaoke.events[i].breakBefore, expected[i].breakBefore);
    EXPECT_EQ(karaoke.events[i].marks.lineAtEnd, expected[i].lineAtEnd);
    EXPECT_EQ(karaoke.events[i].marks.joiningHyphen, expected[i].joiningHyphen);
  }
  // "@T Twinkle" is empty here as well: the value rule holds with or without the layout, and only
  // the marks are left in place.
  EXPECT_EQ(Values(ReadEvents(input, false)),
            (std::vector<std::string>{"are./ ", "3/4 24 8", "\\When", "show-", "ing\\", "", "-/",
                                      "Up "}));
}

// The leading "/" would be a line mark on a syllable; on a time signature it must stay in the
// value and make no break.
TEST(ReadEvents, KaraokeLayoutLeavesTimeSignaturesAlone) {
  // The entries view the input, which must outlive them.
  const std::string input = Event("00001:01:000", kSignature, "/3/4 24 8");
  ReadResult read = ReadEvents(input, true, true);
  ASSERT_EQ(read.events.size(), 1u);
  EXPECT_EQ(read.events[0].value, "/3/4 24 8");
  EXPECT_EQ(read.events[0].breakBefore, LineBreak::kNone);
}

// A TAB ends the value, so the fields after it are neither joined to "ka" nor made into events.
TEST(ReadEvents, TakesOnlyFieldSeven) {
  std::string input = Event("00001:01:000", kLyric, "ka\tmore\tfields");
  ReadResult read = ReadEvents(input, true);
  EXPECT_EQ(Values(read), (std::vector<std::string>{"ka"}));
}

TEST(ReadEvents, StopsReadingAt1A) {
  // The 1A cuts the second line short but doesn't discard it: "b" is an event and its measure, 2,
  // is the count. The literal is split after \x1A because a hex escape takes every hex digit that
  // follows, and "c" is one.
  std::string input = Event("00001:01:000", kLyric, "a") + "\r\n" +
                      Event("00002:01:000", kLyric,
                            "b\x1A"
                            "c") +
                      "\r\n" + Event("00003:01:000", kLyric, "d") + "\r\n";
  ReadResult read = ReadEvents(input, true);
  EXPECT_EQ(Values(read), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(read.measureCount, 2);
}

// The last retained line decides, not the highest measure: 5 comes first, then 2, and the text
// event in measure 9 isn't retained in lyric mode, so the count is 2.
TEST(ReadEvents, MeasureCountIsTheLastRetainedLine) {
  std::string input = Event("00005:01:000", kLyric, "a") + "\n" +
                      Event("00002:01:000", kSignature, "4/4 24 8") + "\n" +
                      Event("00009:01:000", kText, "not retained");
  EXPECT_EQ(ReadEvents(input, true).measureCount, 2);
}

// Three ways to retain nothing: an empty text, a line that ends before the kind field, and a text
// event read in lyric mode.
TEST(ReadEvents, NothingRetainedIsTheNoLyricsStop) {
  for (const std::string& input :
       std::vector<std::string>{"", "1\t2\t3\t00001:01:000", Event("00001:01:000", kText, "a")}) {
    RunStop stop = StopOf([&] { ReadEvents(input, true); }, "retained something from: " + input);
    EXPECT_EQ(stop.kind, RunStop::Kind::kFatal);
    EXPECT_EQ(stop.fatal, Fatal::kNoLyrics);
  }
}

// The stop quotes the measure alone, "0000x", not the whole position. The last check puts "junk"
// on a note line, which is passed over before its position matters.
TEST(ReadEvents, BadMeasureDigitsOnARetainedLineAreUnexpected) {
  RunStop stop = StopOf([] { ReadEvents(Event("0000x:01:000", kLyric, "a"), true); });
  EXPECT_EQ(stop.kind, RunStop::Kind::kUnexpected);
  EXPECT_EQ(stop.message, "\"0000x\" is an invalid integer");
  // Lines that are not retained are never converted.
  EXPECT_NO_THROW(ReadEvents(
      Event("junk", "\xC9\xB0\xC4", "") + "\n" + Event("00001:01:000", kLyric, "a"), true));
}

// A large list is read as a stream, a piece at a time. Wherever the
// pieces end (inside a CR LF, a line, a field, the lyric marker), the
// events must be those of the list read whole.
TEST(ReadEventsFromAStream, GivesTheEventsOfTheWholeListWhereverTheReadsEnd) {
  // Its value is far above 29 bytes, so the event comes out with an empty value in both readings;
  // what is tested is that the line still gives one event and the next line is found.
  const std::string longLine = Event("00002:01:000", kText, std::string(300'000, 'x'));
  const std::vector<std::pair<std::string, std::string>> lists = {
      {"CR LF", Event("00001:01:000", kSignature, "3/4 24 8") + "\r\n" +
                    Event("00001:02:000", kLyric, "ka") + "\r\n" +
                    Event("00002:01:000", kLyric, "ra")},
      {"LF, lone CR, empty lines", Event("00001:01:000", kLyric, "a") + "\n\r\n\r" +
                                       Event("00001:02:000", kLyric, "b") + "\r\r" +
                                       Event("00003:04:000", kLyric, "c") + "\n"},
      {"a line longer than a piece", Event("00001:01:000", kText, "a") + "\r\n" + longLine +
                                         "\r\n" + Event("00003:01:000", kText, "b") + "\r\n"},
      {"1A inside a line", Event("00001:01:000", kLyric, "a") + "\r\n" +
                               Event("00002:01:000", kLyric,
                                     "b\x1A"
                                     "c") +
                               "\r\n" + Event("00003:01:000", kLyric, "d") + "\r\n"},
      {"1A at a line start", Event("00001:01:000", kLyric, "a") + "\r\n\x1A" +
                                 Event("00003:01:000", kLyric, "d") + "\r\n"},
      {"karaoke marks",
       Event("00001:01:000", kLyric, "/a") + "\r\n" + Event("00001:02:000", kLyric, "\\b")},
      {"karaoke marks at syllables' ends", Event("00001:01:000", kLyric, "are./ ") + "\r\n" +
                                               Event("00001:02:000", kLyric, "show-") + "\r\n" +
                                               Event("00001:03:000", kLyric, "ing\\") + "\r\n" +
                                               Event("00002:01:000", kLyric, "Up")},
      // A line longer than a piece is shortened as it comes: what is read
      // of it must not change.
      {"fields longer than a piece", LongFields("/" + std::string(29, 'v')) + "\r\n" +
                                         LongFields("/" + std::string(30, 'w')) + "\r\n" +
                                         LongFields(std::string(28, 'x') + "/") + "\r\n" +
                                         LongFields(std::string(40, 'y') + "/") + "\r\n" +
                                         Event("00003:01:000", kLyric, "z") + "\r\n"},
      {"1A in a line longer than a piece",
       Event("00001:01:000", kLyric, "a") + "\r\n" + Event("00002:01:000", kLyric, "b") + "\t" +
           longLine + "\x1A" + longLine + "\r\n" + Event("00003:01:000", kLyric, "c") + "\r\n"},
      {"a lone CR where a piece ends", PieceLongLine() + "\r" + Event("00002:01:000", kText, "b")},
  };
  // The whole reading supplies the expected events, so a new list needs only a name and its text.
  // The mode is detected for each list, since some hold lyrics and others only text events.
  for (const auto& [name, list] : lists) {
    const bool lyricMode = DetectLyricMode(list);
    const ReadResult whole = ReadEvents(list, lyricMode, true);
    std::vector<std::string> expected;
    for (const EventEntry& entry : whole.events) expected.push_back(Describe(entry));
    // One byte a read puts a read's end at every place in the list; 1 << 20 offers far more than
    // the 300,000-byte value at once, so that the limit is the reader's piece and not the stream.
    for (const std::size_t perRead :
         {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{64}, std::size_t{1} << 20}) {
      SCOPED_TRACE(name + ", " + std::to_string(perRead) + " bytes a read");
      // Detection reads its stream onward, so the reading below gets a fresh one that starts at
      // the first byte of the list.
      MemoryStream detect(list, perRead);
      EXPECT_EQ(DetectLyricMode(detect), lyricMode);
      MemoryStream stream(list, perRead);
      const auto [events, measureCount] = ReadDescribed(stream, lyricMode, true);
      EXPECT_EQ(events, expected);
      EXPECT_EQ(measureCount, whole.measureCount);
    }
  }
}

TEST(ReadEventsFromAStream, FindsTheLyricMarkerOnlyBeforeA1A) {
  // Three bytes a read also splits the marker itself, so a match has to be carried from one read
  // to the next.
  const std::string filler(200'000, 'x');  // the marker comes in a later piece
  for (const std::size_t perRead : {std::size_t{3}, std::size_t{1} << 20}) {
    MemoryStream late(filler + "\r\n" + Event("00001:01:000", kLyric, "a"), perRead);
    EXPECT_TRUE(DetectLyricMode(late));
    MemoryStream afterTheEnd(filler + "\r\n\x1A" + Event("00001:01:000", kLyric, "a"), perRead);
    EXPECT_FALSE(DetectLyricMode(afterTheEnd));
    // Fields past the seventh are no event's, but the marker counts there.
    const std::string longText = Event("00001:01:000", kText, filler) + "\t" + filler;
    // The long text is field 7 and the second filler field 8, which puts the marker in field 9,
    // deep in a line that is shortened as it comes.
    MemoryStream pastField7(longText + "\t" + kLyric + "\t" + filler + "\r\n", perRead);
    EXPECT_TRUE(DetectLyricMode(pastField7));
    // The "x" stands where the closing TAB must be, so a search that settles for the opening TAB
    // and the kind would wrongly match.
    MemoryStream onlyItsStart(longText + "\t" + kLyric + "x\t" + filler + "\r\n", perRead);
    EXPECT_FALSE(DetectLyricMode(onlyItsStart));
  }
}

TEST(ReadEventsFromAStream, StopsAsTheWholeListDoes) {
  // The only line is a text event, passed over in lyric mode, so the stop can come only once the
  // stream has ended.
  MemoryStream nothing(Event("00001:01:000", kText, "a") + "\r\n", 4);
  RunStop stop = StopOf([&] { ReadDescribed(nothing, true); });
  EXPECT_EQ(stop.kind, RunStop::Kind::kFatal);
  EXPECT_EQ(stop.fatal, Fatal::kNoLyrics);

  // The good first line shows that a retained event doesn't keep a later bad measure from stopping
  // the reading, with the same message as for a list read whole.
  MemoryStream badMeasure(
      Event("00001:01:000", kLyric, "a") + "\r\n" + Event("0000x:01:000", kLyric, "b"), 4);
  stop = StopOf([&] { ReadDescribed(badMeasure, true); });
  EXPECT_EQ(stop.kind, RunStop::Kind::kUnexpected);
  EXPECT_EQ(stop.message, "\"0000x\" is an invalid integer");
}

// A fault's offset is a byte of its line, read whole or as a stream,
// also past or inside a line longer than a piece (shortened as it comes).
TEST(ReadEventsFromAStream, AFaultPointsAtItsLineWhereverTheReadsEnd) {
  // Starts with a TAB, so the long run lies behind the value, in a field that no event uses, and
  // the measure is the only thing wrong with the list.
  const std::string longTail = "\t" + std::string(300'000, 'x');
  const std::string first = Event("00001:01:000", kLyric, "a") + "\r\n";
  const struct {
    const char* name;
    std::string list;
    std::int64_t line;
  } cases[] = {
      {"after a long line",
       first + Event("00002:01:000", kLyric, "b") + longTail + "\r\n" +
           Event("0000x:01:000", kLyric, "c") + "\r\n",
       3},
      {"a long line", first + Event("0000x:01:000", kLyric, "c") + longTail + "\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunStop whole = StopOf([&] { ReadEvents(c.list, true); });
    // The bad line is the last in both lists, so searching backwards for the two fields that open
    // a line finds its first byte. That is the exact offset a whole reading must give.
    EXPECT_EQ(whole.offset, static_cast<std::int64_t>(c.list.rfind("1\t1\t")));
    for (const std::size_t perRead : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::to_string(perRead) + " bytes a read");
      MemoryStream stream(c.list, perRead);
      const RunStop streamed = StopOf([&] { ReadDescribed(stream, true); });
      EXPECT_EQ(LineOf(c.list, streamed.offset), c.line);
    }
  }
}

}  // namespace
}  // namespace lyraskein
