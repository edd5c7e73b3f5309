#include "midi/midi_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/numbers.h"
#include "midi/chunks.h"
#include "midi_bytes.h"
#include "midi_reading.h"
#include "reading_helpers.h"
#include "run_stop.h"

namespace lyraskein {
namespace {

using midi_bytes::BigEndian;
using midi_bytes::Bytes;
using midi_bytes::Chunk;
using midi_bytes::EndOfTrack;
using midi_bytes::Header;
using midi_bytes::LittleEndian32;
using midi_bytes::Lyric;
using midi_bytes::Meta;
using midi_bytes::NoteOn;
using midi_bytes::RiffChunk;
using midi_bytes::Rmid;
using midi_bytes::Song;
using midi_bytes::Tempo;
using midi_bytes::Text;
using midi_bytes::TimeSig;
using midi_bytes::Track;
using midi_reading::Collector;
using midi_reading::Entry;
using midi_reading::FailureOf;
using midi_reading::Read;
using midi_reading::ReadOut;
using midi_reading::Sig;
using midi_reading::Values;
using midi_reading::Word;

TEST(ReadMidiEvents, AStreamThatEndsBeforeItsSizeEndsTheReading) {
  // A file cut short while it is streamed: it still says the size it had.
  struct CutStream : MemoryStream {
    CutStream(const std::string& file, std::size_t cut, std::size_t pieces)
        : MemoryStream(file.substr(0, cut), pieces), size(file.size()) {}
    std::uint64_t Size() const override { return size; }
    std::size_t size;
  };
  const std::string file =
      Song({TimeSig(0, 3, 2), Lyric(0, "a") + Meta(0, 0x7F, std::string(300, 'x')) + NoteOn(5, 60) +
                                  Lyric(480, "b")});
  for (std::size_t cut = 0; cut < file.size(); ++cut) {
    for (const std::size_t pieces : {1, 1 << 20}) {
      SCOPED_TRACE("cut at " + std::to_string(cut) + ", " + std::to_string(pieces) +
                   " bytes a read");
      CutStream stream(file, cut, pieces);
      TextArena texts;
      Collector sink;
      try {
        ReadMidiEvents(stream, texts, sink);
      } catch (const RunStop&) {
        // A fault in what is left, or no words: the run's check of the file
        // reports the change before either.
      }
      EXPECT_LE(sink.entries.size(), 3u);
    }
  }
}

TEST(ReadMidiEvents, MergesSignaturesFromEveryTrackWithTheWords) {
  // Tick 1920 is measure 2 in 4/4; the change to 3/4 comes from another
  // track than the words, and at equal ticks the lower track goes first.
  const std::string file =
      Song({TimeSig(0, 4, 2) + TimeSig(1920, 3, 2),
            Lyric(0, "a") + Lyric(1920, "b") + Lyric(1440, "c"), TimeSig(3360, 6, 3, 36, 8)});
  const ReadOut read = Read(file);
  EXPECT_EQ(read.entries, (std::vector<Entry>{
                              Sig("1", "1", "4/4 24 8"),
                              Word("1", "1", "a"),
                              Sig("2", "1", "3/4 24 8"),
                              Word("2", "1", "b"),
                              Word("3", "1", "c"),
                              Sig("3", "1", "6/8 36 8"),
                          }));
  EXPECT_EQ(read.lastMeasure, 3);
}

TEST(ReadMidiEvents, AtEqualTicksTracksThenOrderInTheTrack) {
  const std::string file =
      Song({Lyric(0, "a") + TimeSig(0, 3, 2) + Lyric(0, "b") + TimeSig(0, 2, 2)});
  EXPECT_EQ(Read(file).entries, (std::vector<Entry>{
                                    Word("1", "1", "a"),
                                    Sig("1", "1", "3/4 24 8"),
                                    Word("1", "1", "b"),
                                    Sig("1", "1", "2/4 24 8"),
                                }));
}

TEST(ReadMidiEvents, OfSignaturesAtOneTickTheLastPlacesTheWords) {
  const std::string file = Song({TimeSig(0, 3, 2) + TimeSig(0, 2, 2) + Lyric(960, "a")});
  EXPECT_EQ(Read(file).entries.back(), Word("2", "1", "a"));
}

TEST(ReadMidiEvents, HandsOverTheWordsWhileItSurveysWhereNothingCanMoveThem) {
  std::string farText = Text(0, "p");
  for (int i = 0; i < 9; ++i) farText += Text(0x0FFFFFFF, "q");  // past measure 2^31 - 1
  const struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> values;
    int restarts;  // the sink made to forget the words it was handed first
  } cases[] = {
      {"signatures first, then the words",
       Song({TimeSig(0, 3, 2), NoteOn(0, 60) + Lyric(0, "a") + Lyric(9, "b")}),
       {"3/4 24 8", "a", "b"},
       0},
      {"karaoke header texts before the words' track",
       Song({TimeSig(0, 3, 2), Text(0, "@KMIDI") + Text(0, "@T"), Text(0, "la") + Text(0, "lo")}),
       {"3/4 24 8", "la", "lo"},
       1},
      {"a first pair with fewer words",
       Song({Text(0, "(c) 1999"), Lyric(0, "a") + Lyric(9, "b")}),
       {"a", "b"},
       1},
      {"a signature after the first word",
       Song({Lyric(0, "a") + TimeSig(1920, 3, 2) + Lyric(0, "b")}),
       {"a", "3/4 24 8", "b"},
       1},
      {"a signature in a later track",
       Song({Lyric(0, "a") + Lyric(3840, "b"), TimeSig(1920, 3, 2)}),
       {"a", "3/4 24 8", "b"},
       1},
      {"a first pair past the last measure, not the song's",
       Song({TimeSig(0, 1, 2), farText,
             std::string() + Lyric(0, "1") + Lyric(0, "2") + Lyric(0, "3") + Lyric(0, "4") +
                 Lyric(0, "5") + Lyric(0, "6") + Lyric(0, "7") + Lyric(0, "8") + Lyric(0, "9") +
                 Lyric(0, "10") + Lyric(0, "11")},
            1, 1),
       {"1/4 24 8", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadOut read = Read(c.file);
    EXPECT_EQ(Values(read), c.values);
    EXPECT_EQ(read.restarts, c.restarts);
  }
  // The same words as the song's stop the run at the first word past it,
  // the last one (its 4-byte delta first).
  const std::string far = Song({TimeSig(0, 1, 2), farText}, 1, 1);
  EXPECT_EQ(FailureOf(far), "byte " + std::to_string(far.rfind("\xFF\x01\x01q") - 4) +
                                ": event past measure 2147483647");
}

TEST(ReadMidiEvents, ASongWithoutAWordStopsWithTheNoLyricsMessageAndSaysWhy) {
  // Its meters alone would make a script of empty beats that shows nothing.
  for (const std::string& file :
       {Song({TimeSig(0, 3, 2) + NoteOn(0, 60)}),
        Song({TimeSig(0, 3, 2), Text(0, "@KMIDI KARAOKE FILE") + Lyric(0, "")})}) {
    SCOPED_TRACE(testing::PrintToString(file));
    RunStop stop = StopOf([&] { Read(file); });
    EXPECT_EQ(stop.kind, RunStop::Kind::kFatal);
    EXPECT_EQ(stop.fatal, Fatal::kNoLyrics);
    EXPECT_EQ(stop.message, "nothing to convert: no lyric or text event of any track holds a word");
  }
}

TEST(ReadMidiEvents, NothingToHandOverStopsWithTheNoLyricsMessage) {
  for (const std::string& file : {Song({NoteOn(0, 60)}), Header(1, 0, 96), Song({Text(0, "")})}) {
    SCOPED_TRACE(testing::PrintToString(file));
    RunStop stop = StopOf([&] { Read(file); });
    EXPECT_EQ(stop.kind, RunStop::Kind::kFatal);
  }
}

TEST(ReadMidiEvents, WritesLargeMeasureNumbersAndDenominatorsInFull) {
  const std::string file = Song({TimeSig(0, 1, 0) + TimeSig(0, 255, 0, 255, 255) + Lyric(0, "a") +
                                 TimeSig(0x0FFFFFFF, 1, 2) + Lyric(0x0FFFFFFF, "b")},
                                1, 0x7FFF);
  const ReadOut read = Read(file);
  ASSERT_EQ(read.entries.size(), 5u);
  EXPECT_EQ(read.entries[1].value, "255/1 255 255");
  // 2^28 - 1 ticks in bars of 255 whole notes: 8 full bars and a cut one.
  EXPECT_EQ(read.entries[3], Sig("10", "1", "1/4 24 8"));
  EXPECT_EQ(read.entries[4], Word(std::to_string(10 + 0x0FFFFFFF / 0x7FFF), "1", "b"));
  EXPECT_EQ(read.lastMeasure, 10 + 0x0FFFFFFF / 0x7FFF);
}

// ------------------------------------------------------------ XF files

TEST(MidiXfFile, TheKaraokeChunksWordsAreTheSongsOnTheFilesTicks) {
  // 3/4, then 4/4 from measure 3 (tick 2880), where a lyric falls too.
  const std::string song =
      Song({TimeSig(0, 3, 2) + TimeSig(2880, 4, 2),
            Lyric(0, "track") + Lyric(480, "words") + Lyric(480, "more") + NoteOn(0, 60)});
  const std::string file =
      midi_bytes::XfSong(song, midi_bytes::Cue(0, "$Lyrc:1:270:JP") + Text(0, "XFln:JP:Song") +
                                   midi_bytes::Cue(0, "&s") + Lyric(480, "la/") + Lyric(480, "lo") +
                                   Lyric(1920, "<li^") + Lyric(480, ">ko%"));
  const MidiLayout layout = ReadLayout(HeldMidiSource(file));
  ASSERT_TRUE(layout.karaoke);
  EXPECT_EQ(layout.karaoke->end, file.size());
  const ReadOut read = Read(file);
  EXPECT_EQ(read.entries, (std::vector<Entry>{
                              Sig("1", "1", "3/4 24 8"),
                              Word("1", "2", "la"),
                              Word("1", "3", "lo", LineBreak::kLine),
                              Sig("3", "1", "4/4 24 8"),
                              Word("3", "1", "li ", LineBreak::kVerse),
                              Word("3", "2", "ko"),
                          }));
  EXPECT_EQ(read.named, Encoding::kShiftJis);
  EXPECT_EQ(read.lastMeasure, 3);
}

TEST(MidiXfFile, FoundInFormat0AndInsideAnRmidFile) {
  const std::string karaoke =
      midi_bytes::Cue(0, "$Lyrc:1:0:JP") + Lyric(0, "la/") + Lyric(480, "lo");
  const std::string format0 =
      midi_bytes::XfSong(Song({TimeSig(0, 3, 2) + Lyric(0, "x")}, 0), karaoke);
  const std::vector<Entry> expected = {Sig("1", "1", "3/4 24 8"), Word("1", "1", "la"),
                                       Word("1", "2", "lo", LineBreak::kLine)};
  EXPECT_EQ(Read(format0).entries, expected);
  const std::string rmid = Rmid({RiffChunk("data", format0), RiffChunk("LIST", "INFO")});
  EXPECT_EQ(Read(rmid).entries, expected);
}

TEST(MidiXfFile, ItsNamesAreTheTitleBeforeAKaraokeFilesOrATracks) {
  const std::string song = Song(
      {Meta(0, 0x03, "Track name") + Text(0, "@TKaraoke title") + Text(0, "la") + Text(480, "lo")});
  const std::string names = Text(0, "XFln:L1:Stille Nacht:Gruber:Mohr:-:Chor:DD");
  const std::string information = Chunk("XFIH", Text(0, "XFhd:1818::Carol") + names + EndOfTrack());
  struct Case {
    const char* name;
    std::string file;
    std::string title;
  };
  const Case cases[] = {
      {"in the information chunk", song + information + Chunk("XFKM", Lyric(0, "a") + EndOfTrack()),
       "Stille Nacht - Chor - Mohr"},
      {"in the karaoke chunk, even without words",
       song + Chunk("XFKM", names + Lyric(0, "/") + EndOfTrack()), "Stille Nacht - Chor - Mohr"},
      {"the information chunk's first",
       song + information + Chunk("XFKM", Text(0, "XFln:L1:Other") + Lyric(0, "a") + EndOfTrack()),
       "Stille Nacht - Chor - Mohr"},
      {"fields left out", song + Chunk("XFIH", Text(0, "XFln:L1:Title:-:::-:") + EndOfTrack()),
       "Title"},
      {"a damaged information chunk names nothing after its damage",
       song + Chunk("XFIH", Text(0, "XFhd:") + Bytes({0x00, 0x90, 60, 100}) + names),
       "Karaoke title"},
      {"no XF names", song, "Karaoke title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.file).title, c.title);
  }
}

TEST(MidiXfFile, AKaraokeChunkWithoutWordsLeavesTheTracksWords) {
  const std::string file =
      midi_bytes::XfSong(Song({Lyric(0, "a") + Lyric(480, "b")}),
                         midi_bytes::Cue(0, "$Lyrc:1:0:L1") + Lyric(0, "/") + Lyric(0, "^x"));
  // "^x" shows " x": the chunk has words after all.
  EXPECT_EQ(Values(Read(file)), (std::vector<std::string>{"", " x"}));
  const std::string wordless =
      midi_bytes::XfSong(Song({Lyric(0, "a") + Lyric(480, "b")}),
                         midi_bytes::Cue(0, "$Lyrc:1:0:L1") + Lyric(0, "/") + Lyric(0, "[x]"));
  const ReadOut read = Read(wordless);
  EXPECT_EQ(Values(read), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(read.named, Encoding::kLatin1);
  EXPECT_EQ(Read(Song({Lyric(0, "a")})).named, std::nullopt);
}

TEST(MidiXfFile, ReadingsShowOnlyWhenAskedAndWideCharactersKeepTheirBytes) {
  // 淡[あ わ] and ター ゾ, whose second bytes are "^", "[" and "]"; no cue
  // names the set: Shift_JIS is guessed from the words.
  const std::string tan = "\x92\x57";
  const std::string reading = "\x82\xA0 \x82\xED";
  const std::string taaZo = "\x83\x5E\x81\x5B\x83\x5D";
  const std::string file = midi_bytes::XfSong(
      Song({NoteOn(0, 60)}), Lyric(0, tan + "[" + reading + "]") + Lyric(480, taaZo));
  const ReadOut plain = Read(file);
  EXPECT_EQ(Values(plain), (std::vector<std::string>{tan, taaZo}));
  EXPECT_EQ(plain.named, std::nullopt);
  EXPECT_EQ(Values(Read(file, MidiWordOptions{std::nullopt, true})),
            (std::vector<std::string>{tan + "(\x82\xA0\x82\xED)", taaZo}));
  // Told the words are Latin-1, each byte is a character of its own.
  EXPECT_EQ(Values(Read(file, MidiWordOptions{Encoding::kLatin1, false})),
            (std::vector<std::string>{tan, "\x83 \x81"}));
}

TEST(MidiXfFile, ADamagedKaraokeChunkStopsTheRunNamingItsByte) {
  const std::string song = Song({Lyric(0, "a")});
  const std::string chunkStart = song + "XFKM";
  EXPECT_EQ(FailureOf(chunkStart + BigEndian(100, 4) + Lyric(0, "b") + EndOfTrack()),
            "byte " + std::to_string(chunkStart.size()) +
                ": XFKM chunk of 100 bytes runs past the end of the file");
  const std::string cut = Lyric(0, "b") + Bytes({0x00, 0xFF, 0x05, 0x09}) + "abc";
  EXPECT_EQ(FailureOf(chunkStart + BigEndian(static_cast<std::uint32_t>(cut.size()), 4) + cut),
            "byte " + std::to_string(chunkStart.size() + 4 + 5) +
                ": XFKM event cut short by the end of its chunk");
  const std::string note = Lyric(0, "b") + NoteOn(0, 60);
  EXPECT_EQ(FailureOf(chunkStart + BigEndian(static_cast<std::uint32_t>(note.size()), 4) + note),
            "byte " + std::to_string(chunkStart.size() + 4 + 6) +
                ": status byte 90 in the XFKM chunk (it holds meta events only)");
}

// ------------------------------------------------------------ faults

// A good file and the offsets of its parts, to damage one at a time.
class MidiFailure : public testing::Test {
 protected:
  // Header at 0 (fields at 8), first track chunk at 14 (events from 22).
  static constexpr std::size_t kFormat = 8;
  static constexpr std::size_t kDivision = 12;
  static constexpr std::size_t kEvents = 22;

  std::string file_ = Song({Lyric(0, "a") + Lyric(96, "b"), Lyric(0, "c")}, 1, 96);

  void Set(std::size_t at, std::string_view bytes) { file_.replace(at, bytes.size(), bytes); }
};

TEST_F(MidiFailure, HeaderChunkUnderSixBytesNamesItsLength) {
  Set(4, BigEndian(5, 4));
  EXPECT_EQ(FailureOf(file_), "byte 4: MThd chunk too short (5 bytes, 6 needed)");
}

TEST_F(MidiFailure, HeaderCutShortNamesWhereItsFieldsStart) {
  EXPECT_EQ(FailureOf(file_.substr(0, 12)), "byte 8: MThd chunk cut short");
  EXPECT_EQ(FailureOf(std::string("MThd\0\0", 6)), "byte 4: MThd chunk cut short");
}

TEST_F(MidiFailure, Format2NamesTheFormatField) {
  Set(kFormat, BigEndian(2, 2));
  EXPECT_EQ(FailureOf(file_), "byte 8: format 2 (only formats 0 and 1 play their tracks together)");
  Set(kFormat, BigEndian(0x100, 2));
  EXPECT_EQ(FailureOf(file_),
            "byte 8: format 256 (only formats 0 and 1 play their tracks together)");
}

TEST_F(MidiFailure, SmpteDivisionNamesTheDivisionField) {
  Set(kDivision, Bytes({0xE7, 0x28}));  // 25 frames of 40 ticks
  EXPECT_EQ(FailureOf(file_), "byte 12: SMPTE time division: no beats to place words on");
}

TEST_F(MidiFailure, ZeroDivisionNamesTheDivisionField) {
  Set(kDivision, BigEndian(0, 2));
  EXPECT_EQ(FailureOf(file_), "byte 12: time division of 0 ticks per quarter note");
}

TEST_F(MidiFailure, StatusByteWhereNoneCanBeNamesItsOffset) {
  const std::pair<int, const char*> statuses[] = {{0xF1, "F1"}, {0xF2, "F2"}, {0xF3, "F3"},
                                                  {0xF4, "F4"}, {0xF5, "F5"}, {0xF6, "F6"},
                                                  {0xF8, "F8"}, {0xFA, "FA"}, {0xFE, "FE"}};
  for (const auto& [status, hex] : statuses) {
    SCOPED_TRACE(hex);
    Set(kEvents + 1, std::string(1, static_cast<char>(status)));  // the first lyric's FF
    EXPECT_EQ(FailureOf(file_),
              std::string("byte 23: status byte ") + hex + " where an event should start");
  }
}

TEST_F(MidiFailure, RunningStatusWithNoStatusBeforeItNamesItsOffset) {
  Set(kEvents + 1, "\x3C");  // a data byte where the first lyric's FF was
  EXPECT_EQ(FailureOf(file_), "byte 23: running status with no status before it");
}

TEST_F(MidiFailure, VariableLengthOverFourBytesNamesItsFirstByte) {
  Set(kEvents, "\x80\x80\x80\x80");  // the first delta
  EXPECT_EQ(FailureOf(file_), "byte 22: variable-length number longer than four bytes");
  file_ = Song({Bytes({0x00, 0xFF, 0x05, 0x81, 0x81, 0x81, 0x81, 0x01})});
  EXPECT_EQ(FailureOf(file_), "byte 25: variable-length number longer than four bytes");
}

TEST_F(MidiFailure, TrackOverrunningTheNextNamesWhereThatOneStarts) {
  // The first track (events 22-35, next chunk at 36) claims 4 bytes more.
  Set(18, BigEndian(14 + 4, 4));
  EXPECT_EQ(FailureOf(file_),
            "byte 36: an MTrk chunk starts inside the track before it (that track's length runs "
            "past it)");
}

TEST_F(MidiFailure, TrackWithoutEndOverrunningTheNextNamesWhereThatOneStarts) {
  file_ = Header(1, 2, 96) + std::string("MTrk") + BigEndian(100, 4) + Lyric(0, "a") +
          Track(Lyric(0, "b") + EndOfTrack());
  EXPECT_EQ(FailureOf(file_),
            "byte 27: an MTrk chunk starts inside the track before it (that track's length runs "
            "past it)");
}

TEST_F(MidiFailure, TimeSignatureWithoutABeatNamesItsEvent) {
  struct Case {
    const char* name;
    std::string signature;
    std::string message;
  };
  const Case cases[] = {
      {"numerator 0", TimeSig(0, 0, 2), "byte 22: time signature with numerator 0"},
      {"denominator 2^31", TimeSig(0, 4, 31), "byte 22: time signature with denominator 2^31"},
      {"a beat under one tick", TimeSig(0, 4, 9),
       "byte 22: time signature whose beat is shorter than one tick"},
      {"three bytes", Meta(0, 0x58, "\x04\x02\x18"),
       "byte 22: time signature of 3 bytes (4 needed)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FailureOf(Song({c.signature + Lyric(0, "a")}, 1, 96)), c.message);
  }
}

TEST_F(MidiFailure, RmidWithoutMidiDataNamesWhereItLooked) {
  const std::string info = RiffChunk("LIST", "INFO");
  EXPECT_EQ(FailureOf(Rmid({info})), "byte 24: RMID file without a data chunk");
  EXPECT_EQ(FailureOf(Rmid({info, RiffChunk("data", "RIFF")})),
            "byte 32: RMID data chunk holds no MThd chunk");
}

// ------------------------------------------------------------ leniency

TEST(MidiLenient, DamagedButClearFilesConvertAndSayWhatWasPassedOver) {
  const std::string events = Lyric(0, "a") + NoteOn(0, 60) + Lyric(96, "b");  // 14 bytes
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"no end-of-track event",
       Header(1, 1, 96) + Track(events),
       {"byte 36: track 1 ends without its end-of-track event; it is read to its last byte"}},
      {"bytes after the end-of-track event",
       Header(1, 1, 96) + Track(events + EndOfTrack() + Bytes({0x00, 0xF4, 0x81})),
       {"byte 40: 3 bytes after the end of track 1; they are passed over"}},
      {"the last track cut short",
       Header(1, 2, 96) + Track(EndOfTrack()) + "MTrk" + BigEndian(5000, 4) + events +
           Bytes({0x00, 0xFF, 0x05, 0x10}),
       {"byte 52: the file ends inside track 2; the words before it are converted"}},
      {"fewer tracks than the header says",
       Header(1, 9, 96) + Track(events + EndOfTrack()),
       {"byte 40: the file ends after track 1, though its header counts 9; the tracks there are "
        "converted"}},
      {"kilobytes of junk after the last track",
       Header(1, 1, 96) + Track(events + EndOfTrack()) + Bytes({0x7F, 0x03, 0x00, 0x00}) +
           std::string(4000, '\xA5'),
       {"byte 40: 4004 bytes after track 1 are no chunk; they are passed over"}},
      {"junk read as a chunk header claiming 48 MB",
       Header(1, 3, 96) + Track(events + EndOfTrack()) + Bytes({0x7F, 0x03, 0x00, 0x00}) +
           BigEndian(48u << 20, 4) + std::string(4000, '\xA5'),
       {"byte 40: 4008 bytes after track 1 are no chunk; they are passed over"}},
      {"data bytes above 7F",
       Header(1, 1, 96) + Track(Bytes({0x00, 0x90, 0xBC, 0xE4}) + events + EndOfTrack()),
       {}},
      {"a track longer than its length says",
       Header(1, 2, 96) + "MTrk" + BigEndian(3, 4) + events + EndOfTrack() + Track(NoteOn(0, 60)),
       {"byte 25: track 1 runs on past its length, up to the next track at byte 40; it is read to "
        "there"}},
      {"a longer header",
       Chunk("MThd", BigEndian(1, 2) + BigEndian(1, 2) + BigEndian(96, 2) + "xx") +
           Track(events + EndOfTrack()),
       {}},
      {"a chunk of another kind after the tracks",
       Header(1, 1, 96) + Track(events + EndOfTrack()) + Chunk("XFIH", "abc"),
       {}},
      {"an RMID with info and a sound bank",
       Rmid({RiffChunk("LIST", "INFOICMT" + LittleEndian32(3) + "abc" + '\0'),
             RiffChunk("RIFF", "DLS " + RiffChunk("vers", "12345")),
             RiffChunk("data", Header(0, 1, 96) + Track(events + EndOfTrack()))}),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadOut read = Read(c.file);
    EXPECT_EQ(read.entries, (std::vector<Entry>{Word("1", "1", "a"), Word("1", "2", "b")}));
    EXPECT_EQ(read.warnings, c.warnings);
  }
}

TEST(MidiLenient, ATrackEndingInsideAnEventSaysWhereThatEventStarts) {
  // The track's own length ends inside the second lyric: no cut file, but a
  // cut track.
  const std::string events = Lyric(0, "a") + Lyric(96, "bcdef");
  const std::string file = Header(0, 1, 96) + Track(events.substr(0, events.size() - 2));
  const ReadOut read = Read(file);
  EXPECT_EQ(read.entries, (std::vector<Entry>{Word("1", "1", "a")}));
  EXPECT_EQ(read.warnings,
            (std::vector<std::string>{
                "byte 27: track 1 ends inside an event; the words before it are converted"}));
}

// ------------------------------------------------------------ bundled songs

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The lines of an exported event list that carry what the reader hands over:
// every time signature and the words of one track and kind, the value rules
// and karaoke marks applied as they are to the MIDI file's texts.
std::vector<Entry> ExportedEntries(const std::string& list, int track, EventKind kind) {
  std::vector<Entry> entries;
  LineBreak carried = LineBreak::kNone;  // by a mark at the end of the syllable before
  ForEachLine(list, [&](std::string_view line) {
    std::vector<std::string_view> fields;
    while (fields.size() < 7) fields.push_back(SplitField(line));
    const std::string_view trackField = fields[1];
    const std::string_view position = fields[3];
    const std::string_view kindText = fields[4];
    std::string value(fields[6]);
    if (kindText == kKindTimeSignature) {
      entries.push_back(Sig(std::to_string(ParseInteger(position.substr(0, 5))),
                            std::to_string(ParseInteger(position.substr(6, 2))), value));
      return;
    }
    const std::string_view wanted = kind == EventKind::kLyric ? kKindLyric : kKindText;
    if (kindText != wanted || trackField != std::to_string(track)) return;
    LineBreak breakBefore = LineBreak::kNone;
    if (!value.empty() && value[0] == '/') breakBefore = LineBreak::kLine;
    if (!value.empty() && (value[0] == '\\' || value[0] == '<')) breakBefore = LineBreak::kVerse;
    if (breakBefore != LineBreak::kNone) value.erase(0, 1);
    if (!value.empty() && (value[0] == '@' || value[0] == '^' || value.size() >= 30)) value.clear();
    breakBefore = std::max(breakBefore, std::exchange(carried, LineBreak::kNone));
    // The bundled songs end syllables with "/" alone ("are./ "), never with
    // a hyphen.
    const std::size_t end = value.find_last_not_of(' ');
    if (end != std::string::npos && value[end] == '/') {
      carried = LineBreak::kLine;
      value.erase(end);
    }
    entries.push_back(Word(std::to_string(ParseInteger(position.substr(0, 5))),
                           std::to_string(ParseInteger(position.substr(6, 2))), value, breakBefore,
                           kind));
  });
  return entries;
}

TEST(MidiSongs, EachBundledSongGivesWhatItsEventListHolds) {
  struct Case {
    const char* midi;
    const char* list;
    int track;  // as the list counts them, from 1
    EventKind kind;
  };
  const Case cases[] = {
      {"twinkle.kar", "twinkle.txt", 1, EventKind::kText},
      {"Negra_Sombra.kar", "Negra_Sombra.txt", 3, EventKind::kText},
      {"Schubert_Standchen.mid", "Schubert_Standchen.txt", 2, EventKind::kLyric},
      {"haendel_hallelujah.mid", "haendel_hallelujah.txt", 7, EventKind::kLyric},
      {"lindaamiga.mid", "lindaamiga.txt", 2, EventKind::kLyric},
      {"mozart_aveverum.mid", "mozart_aveverum.txt", 6, EventKind::kLyric},
      {"mozart_diesirae.mid", "mozart_diesirae.txt", 9, EventKind::kLyric},
      {"mozart_konigdernacht.mid", "mozart_konigdernacht.txt", 13, EventKind::kLyric},
      {"schubert_avemaria.mid", "schubert_avemaria.txt", 3, EventKind::kLyric},
  };
  const fs::path songs = fs::path(LYRASKEIN_FIXTURES) / "songs";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.midi);
    const std::string midi = ReadWhole(songs / c.midi);
    ASSERT_FALSE(midi.empty());
    ASSERT_TRUE(IsMidiFile(midi));
    const std::vector<Entry> expected = ExportedEntries(ReadWhole(songs / c.list), c.track, c.kind);
    const ReadOut read = Read(midi);
    ASSERT_EQ(read.entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(read.entries[i], expected[i]) << "entry " << i;
    }
    EXPECT_EQ(std::to_string(read.lastMeasure), expected.back().measure);
    EXPECT_EQ(read.warnings, std::vector<std::string>{});
  }
  // Meters and notes, no word: nothing to show.
  EXPECT_EQ(StopOf([&] { Read(ReadWhole(songs / "test.mid")); }).fatal, Fatal::kNoLyrics);
}

TEST(ReadMidiEvents, TakesTheTempoOfEveryTrackAndWhereTheSongEnds) {
  struct Case {
    const char* name;
    std::string file;
    std::uint64_t tick;
    std::uint64_t centiseconds;
    std::uint64_t lastTick;
  };
  const Case cases[] = {
      {"format 0",
       Song({Tempo(0, 1'000'000) + Lyric(480, "a") + Tempo(0, 250'000) + Lyric(480, "b")}, 0), 960,
       125, 960},
      {"on a track without words", Song({Tempo(480, 1'000'000), Lyric(960, "a") + Lyric(960, "b")}),
       1920, 350, 1920},
      {"a stated tempo of too few bytes changes nothing",
       Song({Meta(0, 0x51, "\x0F"), Lyric(960, "a")}), 960, 100, 960},
      {"the song ends at its last event of any track",
       Song({Lyric(0, "a"), midi_bytes::NoteOn(5000, 60)}), 480, 50, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const midi_reading::ReadOut read = midi_reading::Read(c.file);
    EXPECT_EQ(read.tempo.CentisecondsAt(c.tick), c.centiseconds);
    EXPECT_EQ(read.lastTick, c.lastTick);
  }
}

TEST(ReadMidiEvents, TakesTheWordsOfOnePairOnly) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> values;
    EventKind kind;
  };
  const Case cases[] = {
      {"the track with most syllables",
       Song({Text(0, "Piano"), Lyric(0, "a") + Lyric(10, "b"),
             Lyric(0, "x") + Lyric(10, "y") + Lyric(10, "z")}),
       {"x", "y", "z"},
       EventKind::kLyric},
      {"the kind with most syllables within a track",
       Song({Lyric(0, "a") + Text(0, "p") + Text(0, "q")}),
       {"p", "q"},
       EventKind::kText},
      {"on a tie lyric events beat text events",
       Song({Text(0, "p") + Text(0, "q"), Lyric(0, "a") + Lyric(0, "b")}),
       {"a", "b"},
       EventKind::kLyric},
      {"on a tie of one kind the first track",
       Song({Text(0, "p"), Lyric(0, "a"), Lyric(0, "b")}),
       {"a"},
       EventKind::kLyric},
      {"empty syllables do not count, but are handed over",
       Song({Text(0, "@KMIDI") + Text(0, "@T") + Text(0, "@I") + Text(0, "la"),
             Lyric(0, "x") + Lyric(0, "y")}),
       {"x", "y"},
       EventKind::kLyric},
      {"the chosen pair's empty syllables still come",
       Song({Text(0, "@KMIDI") + Text(0, "\\la") + Text(0, "/lo")}),
       {"", "la", "lo"},
       EventKind::kText},
      {"a karaoke text track beside a lyric track with fewer lines",
       Song(
           {Lyric(0, "one") + Lyric(0, "two"), Text(0, "one") + Text(0, "two") + Text(0, "three")}),
       {"one", "two", "three"},
       EventKind::kText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadOut read = Read(c.file);
    EXPECT_EQ(Values(read), c.values);
    for (const Entry& entry : read.entries) EXPECT_EQ(entry.kind, c.kind);
  }
}

// A song typed in a notation program's way: a hyphen joins a word's
// syllables, a blank before it ends the word, a lone one holds a note.
TEST(ReadMidiEvents, JoiningHyphensAndEndMarksComeOffTheWords) {
  const std::string file = Song({Lyric(0, "Look -") + Lyric(480, "at -") + Lyric(480, "show-") +
                                 Lyric(480, "ing/") + Lyric(480, "-") + Lyric(480, "you")});
  EXPECT_EQ(Read(file).entries, (std::vector<Entry>{
                                    Word("1", "1", "Look "),
                                    Word("1", "2", "at "),
                                    Word("1", "3", "show"),
                                    Word("1", "4", "ing"),
                                    // Empty, with the break the table keeps for "you".
                                    Word("2", "1", "", LineBreak::kLine),
                                    Word("2", "2", "you"),
                                }));
}

TEST(ReadMidiEvents, LineMarksCarryAcrossWordEventsOfTheChosenPairOnly) {
  const std::string file = Song({Lyric(0, "ka\r") + Text(0, "Piano\n") + Lyric(480, "na") +
                                 Lyric(480, "/da\n") + Lyric(480, "") + Lyric(480, "mo")});
  EXPECT_EQ(Read(file).entries, (std::vector<Entry>{
                                    Word("1", "1", "ka"),
                                    Word("1", "2", "na", LineBreak::kLine),
                                    Word("1", "3", "da", LineBreak::kLine),
                                    Word("1", "4", "", LineBreak::kVerse),  // empty, not dropped
                                    Word("2", "1", "mo"),
                                }));
}

}  // namespace
}  // namespace lyraskein
