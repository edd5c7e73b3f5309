/*
 * Follows the text document of a VSQ file from its pieces to its notes. TakeVsqPiece splits a text
 * event into number and content, VsqPieces joins the contents in order, ReadVsqDocument reads the
 * joined sections into name, pre-measure and notes, and LyricOfHandle takes the lyric from a
 * handle's line. Damaged input is refused with false or an empty result, and the document reader
 * also gives the reason in words.
 */
#include "midi/vsq_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi_bytes.h"

namespace lyraskein {
namespace {

TEST(VsqPiece, TakesTheNumberAndTheTextAfterTheSecondColon) {
  struct Case {
    std::string data;
    bool piece;
    std::uint64_t number;
    std::string text;
  };
  // The number is whatever stands between the first two colons, of any length but digits only, so
  // 0012 gives 12. All that follows the second colon is text, further colons and line ends
  // included.
  const Case cases[] = {
      {"DM:0000:[Common]", true, 0, "[Common]"},
      {"DM:0012:Name=Voice1\n", true, 12, "Name=Voice1\n"},
      {"DM:12345:x", true, 12345, "x"},  // a long sequence's fifth digit
      {"DM:0003:", true, 3, ""},         // an empty piece still counts
      {"DM:0001:a:b", true, 1, "a:b"},   // colons inside the text stay
      {"DM:0001", false, 0, ""},         // no colon after the number
      {"DM::x", false, 0, ""},           // no number
      {"DM:00a1:x", false, 0, ""},       // not a number
      {"dm:0000:x", false, 0, ""},       // the prefix is upper case
      {"Master Track", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    std::uint64_t number = 99;
    std::string_view text;
    ASSERT_EQ(TakeVsqPiece(c.data, number, text), c.piece);
    // After a refusal `number` and `text` are not looked at; only the answer counts.
    if (!c.piece) continue;
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(text, c.text);
  }
}

// Real files cut the document every 119 bytes, inside a character or not.
TEST(VsqPieces, JoinsAShiftJisCharacterSplitBetweenTwoPieces) {
  VsqPieces pieces;
  // Pieces are joined as raw bytes with nothing between them. Checking or decoding one by itself
  // would fail here, as 82 means nothing without the A0 that opens the next.
  EXPECT_TRUE(pieces.Add(0, "L0=\"\x82"));  // the first byte of あ
  EXPECT_TRUE(pieces.Add(1, "\xA0\",\"a\""));
  EXPECT_EQ(pieces.Text(), "L0=\"\x82\xA0\",\"a\"");
  // Skips the three characters of L0= to reach the value.
  EXPECT_EQ(LyricOfHandle(pieces.Text().substr(3)), "\x82\xA0");
}

TEST(VsqPieces, RefusesAPieceOutOfItsOrder) {
  VsqPieces pieces;
  EXPECT_TRUE(pieces.Add(0, "[Common]\n"));
  EXPECT_FALSE(pieces.Add(2, "Name=Voice1\n"));  // piece 1 is missing
  EXPECT_FALSE(pieces.Add(0, "[Common]\n"));     // one given twice
  // A refused piece changes neither the text nor the number awaited, so 1 is still the next one
  // after both refusals.
  EXPECT_EQ(pieces.Expected(), 1u);
  EXPECT_EQ(pieces.Text(), "[Common]\n");
}

TEST(VsqLyric, IsTheFirstFieldQuotedOrNot) {
  struct Case {
    std::string value;
    std::string lyric;
  };
  // Quotes keep a comma in the lyric; without them the first comma ends it, or the end of the
  // value does. After la stand three quotes: the first two are one quote of the lyric, the third
  // closes the field. In Shift_JIS the second byte of a character is 40 or above, so it is never
  // mistaken for a comma or a quote.
  const Case cases[] = {
      {"\"\x82\xA9\",\"k a\",0.000000,64,0,0", "\x82\xA9"},  // か
      {"\x82\xA9,k a,0.000000,64,0,0", "\x82\xA9"},          // unquoted
      {"\"a,b\",\"a\",1.0", "a,b"},                          // a comma inside the quotes
      {"\"say \"\"la\"\"\",\"s\",1.0", "say \"la\""},        // "" is one "
      {"\"-\",\"-\",0.000000,64,0,0", "-"},
      {"\"\",\"a\",1.0", ""},
      {"la", "la"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(LyricOfHandle(c.value), c.lyric);
  }
}

TEST(VsqDocumentReading, TakesTheNotesOfTheEventListUpToItsEos) {
  // Tick 3840 names two events, and its line ends in \r\n. Only sections of type Anote become
  // notes, so the Singer and the Aicon are passed over and two notes remain. ID#0009 has no
  // section: reading on after the EOS would make the whole document fail.
  const std::string document =
      "[Common]\nVersion=DSB301\nName=Voice1\n[Master]\nPreMeasure=2\n"
      "[EventList]\n0=ID#0000\n3840=ID#0001,ID#0002\r\n4320=ID#0003\n4800=EOS\n"
      "9999=ID#0009\n"  // after EOS: not read
      "[ID#0000]\nType=Singer\nIconHandle=h#0000\n"
      "[ID#0001]\nType=Aicon\nIconHandle=h#0001\n"
      "[ID#0002]\nType=Anote\nLength=480\nNote#=64\nLyricHandle=h#0002\n"
      "[ID#0003]\nType=Anote\nLength=240\nNote#=62\nLyricHandle=h#0003\n"
      "[h#0000]\nIconID=$07010000\n[h#0001]\nIconID=$05010000\n"
      "[h#0002]\nL0=\"la\",\"l a\",0.000000,64,0,0\n[h#0003]\nL0=\"-\",\"-\",0.000000\n"
      "[PitchBendBPList]\n3840=0\n";
  std::string whyNot;
  const std::optional<VsqDocument> read = ReadVsqDocument(document, whyNot);
  ASSERT_TRUE(read) << whyNot;
  EXPECT_EQ(read->name, "Voice1");
  EXPECT_EQ(read->preMeasure, 2);
  ASSERT_EQ(read->notes.size(), 2u);
  EXPECT_EQ(read->notes[0].tick, 3840u);
  EXPECT_EQ(read->notes[0].length, 480u);
  EXPECT_EQ(read->notes[0].noteNumber, 64);
  EXPECT_EQ(read->notes[0].lyric, "la");
  EXPECT_EQ(read->notes[1].tick, 4320u);
  EXPECT_EQ(read->notes[1].lyric, "-");
}

TEST(VsqDocumentReading, ABuiltDocumentGivesItsNotesInTimeOrder) {
  // The later note is given first and must come back second. The qualified VsqDocument is a
  // function that builds the text; the plain one below is the type read from it.
  const std::string document =
      midi_bytes::VsqDocument({{2400, 480, "b", 62}, {1920, 480, "a", 60}}, 1);
  std::string whyNot;
  const std::optional<VsqDocument> read = ReadVsqDocument(document, whyNot);
  ASSERT_TRUE(read) << whyNot;
  ASSERT_EQ(read->notes.size(), 2u);
  EXPECT_EQ(read->notes[0].lyric, "a");
  EXPECT_EQ(read->notes[1].lyric, "b");
  EXPECT_EQ(read->preMeasure, 1);
}

TEST(VsqDocumentReading, SaysWhyADamagedDocumentCannotBeRead) {
  // Kept apart from its handle so that a case can leave the handle out.
  const std::string note = "[ID#0001]\nType=Anote\nLength=480\nNote#=60\nLyricHandle=h#0001\n";
  const std::string handle = "[h#0001]\nL0=\"a\",\"a\"\n";
  struct Case {
    std::string document;
    std::string why;
  };
  // The reason quotes the name or value at fault as the document has it. The section with
  // Length=long has no LyricHandle either, and the report shows that length and number are checked
  // first. In the last case the event list is empty but complete, which leaves the pre-measure as
  // the only damage.
  const Case cases[] = {
      {"[Common]\nName=Voice1\n", "no [EventList]"},
      {"[EventList]\n1920=ID#0001\n" + note + handle, "its [EventList] ends before its EOS"},
      {"[EventList]\n1920=ID#0002\n2400=EOS\n" + note + handle,
       "the event list names ID#0002, which has no section"},
      {"[EventList]\n19x0=ID#0001\n2400=EOS\n" + note + handle,
       "the event list's tick 19x0 is no number"},
      {"[EventList]\n1920=ID#0001\n2400=EOS\n" + note,
       "ID#0001 names the lyric handle h#0001, which has no L0 line"},
      {"[EventList]\n1920=ID#0001\n2400=EOS\n[ID#0001]\nType=Anote\nLength=long\nNote#=60\n",
       "ID#0001 gives no note length and number (Length=long, Note#=60)"},
      {"[Master]\nPreMeasure=-1\n[EventList]\n0=EOS\n", "PreMeasure=-1 is no number of bars"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string whyNot;
    EXPECT_FALSE(ReadVsqDocument(c.document, whyNot));
    EXPECT_EQ(whyNot, c.why);
  }
}

}  // namespace
}  // namespace lyraskein
