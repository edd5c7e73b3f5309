/*
 * Builds VOCALOID sequence files out of short note lists, reads them back as songs and checks the
 * words, facts and stops that come out. A note list becomes a settings document, the document
 * becomes numbered pieces in a voice track, and the reader then runs over the finished bytes. Most
 * cases go through Read, which repeats the reading from streams of several piece sizes, so they
 * hold for a whole file and a streamed one alike. Bar counting is tested by itself, without a
 * file.
 */
#include "midi/vsq_song.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi_bytes.h"
#include "midi_reading.h"
#include "run_stop.h"

namespace lyraskein {
namespace {

using midi_bytes::Meta;
using midi_bytes::Song;
using midi_bytes::TimeSig;
using midi_bytes::VsqDocument;
using midi_bytes::VsqPieces;
using midi_bytes::VsqSong;
using midi_reading::Read;
using midi_reading::Sig;
using midi_reading::Word;

TEST(VsqTickOfMeasure, CountsBarsOfEachMeterAsTheClockDoes) {
  struct Case {
    const char* what;
    std::vector<TimeSignature> changes;
    std::int64_t measure;
    std::uint64_t tick;
  };
  // A signature is given as tick, numerator and the power of two of the denominator, so 6 and 3
  // mean 6/8. At 480 ticks a quarter note, a 3/4 bar takes 3 * 480 = 1440 ticks and a 6/8 bar 6 *
  // 240, the same 1440. In the last case measure 2 starts at 960, so measure 3 starts at 960 +
  // 1440 = 2400.
  const Case cases[] = {
      {"4/4 before any signature", {}, 2, 1920},
      {"measure 1", {}, 1, 0},
      {"3/4 from the start", {{0, 3, 2, 24, 8}}, 3, 2880},
      {"6/8", {{0, 6, 3, 24, 8}}, 2, 1440},
      {"a change on a bar line", {{1920, 3, 2, 24, 8}}, 3, 3360},
      // A signature at 960 cuts measure 1 short: measure 2 starts there.
      {"a change inside a bar", {{960, 3, 2, 24, 8}}, 2, 960},
      {"past a change inside a bar", {{960, 3, 2, 24, 8}}, 3, 2400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TickOfMeasure(c.changes, 480, c.measure), c.tick);
  }
}

// か え る, a held note, a rest of a whole note, き: one syllable a note,
// never a settings line.
TEST(VsqSongReading, HandsOverTheNotesLyricsAndNoSettingsText) {
  // The held note ends at 3360 + 480 = 3840 and the last one starts at 5760, a gap of one
  // 1920-tick bar, which gives き its line break. Three whole bars lie before 5760, so it stands in
  // measure 4.
  const std::string document = VsqDocument({{1920, 480, "\x82\xA9"},
                                            {2400, 480, "\x82\xA6"},
                                            {2880, 480, "\x82\xE9"},
                                            {3360, 480, "-"},
                                            {5760, 480, "\x82\xAB"}});
  const midi_reading::ReadOut read = Read(VsqSong(document));
  const std::vector<midi_reading::Entry> expected = {
      Sig("1", "1", "4/4 24 8"),
      Word("2", "1", "\x82\xA9"),
      Word("2", "2", "\x82\xA6"),
      Word("2", "3", "\x82\xE9"),
      Word("4", "1", "\x82\xAB", LineBreak::kLine),
  };
  EXPECT_EQ(read.entries, expected);
  EXPECT_EQ(read.lastMeasure, 4);
  EXPECT_EQ(read.named, Encoding::kShiftJis);
  EXPECT_EQ(read.title, "");  // not "Master Track"
}

TEST(VsqSongReading, TellsTheSequenceItsOriginAndItsNotes) {
  const std::string file =
      Song({Meta(0, 0x03, "Master Track") + TimeSig(0, 3, 2),
            Meta(0, 0x03, "Voice1") +
                VsqPieces(VsqDocument({{2880, 480, "la", 67}, {3360, 240, "-"}}, 2), 50)});
  TextArena texts;
  midi_reading::Collector sink;
  MidiSongFacts facts;
  ReadMidiEvents(file, texts, sink, &facts);
  ASSERT_TRUE(facts.vocal);
  const VocalSequence& sequence = *facts.vocal;
  EXPECT_EQ(sequence.preMeasures, 2);
  EXPECT_EQ(sequence.originTick, 2880u);  // two bars of 3/4
  // Tracks count from 1 and the master track is one of them.
  EXPECT_EQ(sequence.track, 2u);
  ASSERT_EQ(sequence.notes.size(), 2u);
  EXPECT_EQ(sequence.notes[0].tick, 2880u);
  EXPECT_EQ(sequence.notes[0].noteNumber, 67);
  EXPECT_EQ(sequence.notes[0].syllable, "la");
  EXPECT_TRUE(sequence.notes[1].held);
  ASSERT_EQ(sequence.voices.size(), 1u);
  EXPECT_EQ(sequence.voices[0].name, "Voice1");
  // Two notes but one syllable: the held note adds none of its own.
  EXPECT_EQ(sequence.voices[0].syllables, 1u);
  EXPECT_EQ(facts.origin.track, 2u);
}

TEST(VsqSongReading, TakesTheFirstVoiceWithNotesOrTheOneNamed) {
  // Track 2 carries settings but no notes, so the default choice has to skip it and take track 3.
  const std::string file = Song({Meta(0, 0x03, "Master Track"), VsqPieces(VsqDocument({})),
                                 VsqPieces(VsqDocument({{1920, 480, "one"}})),
                                 VsqPieces(VsqDocument({{1920, 480, "two"}}))});
  EXPECT_EQ(midi_reading::Values(Read(file)), std::vector<std::string>({"one"}));
  MidiWordOptions third;
  third.track = 4;
  EXPECT_EQ(midi_reading::Values(Read(file, third)), std::vector<std::string>({"two"}));
  // No voice, a voice without notes, and a number past the four tracks all end in the same usage
  // stop, which lists the tracks that would do.
  for (const std::size_t track : {1u, 2u, 9u}) {
    SCOPED_TRACE(track);
    MidiWordOptions named;
    named.track = track;
    const RunStop stop = StopOf([&] { Read(file, named); });
    EXPECT_EQ(stop.fatal, Fatal::kUsage);
    EXPECT_EQ(stop.message, "--track " + std::to_string(track) +
                                ": the track sings no note of the VOCALOID sequence (its voice "
                                "tracks with words: 3, 4)");
  }
}

TEST(VsqSongReading, ASequenceWithoutASyllableHasNothingToConvert) {
  const RunStop stop = StopOf([&] { Read(VsqSong(VsqDocument({{1920, 480, "-"}}))); });
  EXPECT_EQ(stop.kind, RunStop::Kind::kFatal);
  EXPECT_EQ(stop.fatal, Fatal::kNoLyrics);
  EXPECT_EQ(stop.message,
            "nothing to convert: no voice track of the VOCALOID sequence sings a syllable");
}

TEST(VsqSongReading, AMissingPieceIsADamagedFile) {
  const std::string document = VsqDocument({{1920, 480, "la"}});
  std::string voice = VsqPieces(document, 100);
  // Take out the second piece's event: its delta, type, length and bytes.
  const std::size_t second = voice.find("DM:0001:") - 4;
  // Stepping back 4 bytes from the text lands on the event's delta only while delta and length
  // take one byte each, so a piece's text has to stay under 128 bytes.
  const std::size_t third = voice.find("DM:0002:") - 4;
  voice.erase(second, third - second);
  const std::string file = Song({Meta(0, 0x03, "Master Track"), voice});
  const std::string message = midi_reading::FailureOf(file);
  EXPECT_NE(message.find(": track 2: VOCALOID settings piece 2 comes where piece 1 belongs (a "
                         "piece is missing)"),
            std::string::npos)
      << message;
}

TEST(VsqSongReading, ADocumentCutBeforeItsEosIsADamagedFile) {
  const std::string document = VsqDocument({{1920, 480, "la"}});
  // The pieces are made after the cut, so their numbering is whole and the failure comes from the
  // document's text, not from a gap between pieces.
  const std::string cut = document.substr(0, document.find("=EOS") - 4);
  const std::string message =
      midi_reading::FailureOf(Song({Meta(0, 0x03, "Master Track"), VsqPieces(cut)}));
  EXPECT_NE(message.find(": track 2: its VOCALOID settings cannot be read: its [EventList] ends "
                         "before its EOS"),
            std::string::npos)
      << message;
}

}  // namespace
}  // namespace lyraskein
