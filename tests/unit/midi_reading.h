// Reading MIDI files in the tests: the entries the reader hands over, as
// copies, and a read that holds a streamed reading to the whole one. Shared
// by the tests of the MIDI reader's files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/messages.h"
#include "midi/midi_file.h"
#include "reading_helpers.h"
#include "run_stop.h"

namespace lyraskein {

// Readable failures for the enum the entries carry.
inline void PrintTo(LineBreak value, std::ostream* out) {
  *out << (value == LineBreak::kNone ? "none" : value == LineBreak::kLine ? "line" : "verse");
}

namespace midi_reading {

struct Entry {
  std::string measure;
  std::string beat;
  EventKind kind = EventKind::kLyric;
  std::string value;
  LineBreak breakBefore = LineBreak::kNone;

  bool operator==(const Entry&) const = default;
};

inline void PrintTo(const Entry& entry, std::ostream* out) {
  static const char* const kKinds[] = {"sig", "lyric", "text"};
  *out << entry.measure << ":" << entry.beat << " " << kKinds[static_cast<int>(entry.kind)] << " \""
       << entry.value << "\" ";
  PrintTo(entry.breakBefore, out);
}

inline Entry Sig(std::string measure, std::string beat, std::string value) {
  return Entry{std::move(measure), std::move(beat), EventKind::kTimeSignature, std::move(value)};
}
inline Entry Word(std::string measure, std::string beat, std::string value,
                  LineBreak breakBefore = LineBreak::kNone, EventKind kind = EventKind::kLyric) {
  return Entry{std::move(measure), std::move(beat), kind, std::move(value), breakBefore};
}

struct Collector : RestartableEventSink {
  void Add(const EventEntry& entry) override {
    entries.push_back(Entry{std::string(entry.measure), std::string(entry.beat), entry.kind,
                            std::string(entry.value), entry.breakBefore});
  }
  void Restart() override {
    entries.clear();
    ++restarts;
  }
  std::vector<Entry> entries;
  int restarts = 0;
};

struct ReadOut {
  std::vector<Entry> entries;
  int restarts = 0;  // times the sink was made to forget
  std::int32_t lastMeasure = 0;
  std::vector<std::string> warnings;  // what was passed over, in the words the user reads
  std::optional<Encoding> named;      // by an XF file's cue
  std::string title;
  TempoMap tempo;
  std::uint64_t lastTick = 0;
};

// Keeps what a reading passed over, each in the words the user reads.
class DamageLines : public MidiDamageReporter {
 public:
  void PassedOver(const MidiDamage& damage) override { lines.push_back(DamageWords(damage)); }
  std::vector<std::string> lines;
};

// With `streamPieces`, from a stream that gives that many bytes a read.
inline ReadOut ReadOnce(std::string_view file, std::size_t streamPieces,
                        MidiWordOptions options = {}) {
  TextArena texts;
  Collector sink;
  ReadOut out;
  MidiSongFacts facts;
  DamageLines damage;
  options.damage = &damage;
  if (streamPieces == 0) {
    out.lastMeasure = ReadMidiEvents(file, texts, sink, &facts, options);
  } else {
    MemoryStream stream{std::string(file), streamPieces};
    EXPECT_TRUE(IsMidiFile(stream));
    out.lastMeasure = ReadMidiEvents(stream, texts, sink, &facts, options);
  }
  out.warnings = std::move(damage.lines);
  out.named = facts.encoding;
  out.title = facts.title.Text(facts.encoding.value_or(Encoding::kCp1252));
  out.tempo = std::move(facts.tempo);
  out.lastTick = facts.lastTick;
  out.entries = std::move(sink.entries);
  out.restarts = sink.restarts;
  return out;
}

// Reads `file` held whole. Read as a stream, whose reads end anywhere, it
// must hand over the same entries or stop the same way.
inline ReadOut Read(std::string_view file, const MidiWordOptions& options = {}) {
  std::optional<RunStop> stop;
  ReadOut whole;
  try {
    whole = ReadOnce(file, 0, options);
  } catch (const RunStop& wholeStop) {
    stop = wholeStop;
  }
  for (const std::size_t pieces : {1, 7, 1 << 20}) {
    SCOPED_TRACE("streamed, " + std::to_string(pieces) + " bytes a read");
    try {
      const ReadOut streamed = ReadOnce(file, pieces, options);
      EXPECT_FALSE(stop) << "the whole file stopped the run with " << stop->message;
      EXPECT_EQ(streamed.entries, whole.entries);
      EXPECT_EQ(streamed.lastMeasure, whole.lastMeasure);
      EXPECT_EQ(streamed.warnings, whole.warnings);
      EXPECT_EQ(streamed.named, whole.named);
      EXPECT_EQ(streamed.title, whole.title);
      EXPECT_EQ(streamed.lastTick, whole.lastTick);
    } catch (const RunStop& streamedStop) {
      EXPECT_EQ(streamedStop.message, stop ? stop->message : "(no stop)");
    }
  }
  if (stop) throw *stop;
  return whole;
}

inline std::vector<std::string> Values(const ReadOut& read) {
  std::vector<std::string> values;
  for (const Entry& entry : read.entries) values.push_back(entry.value);
  return values;
}

// The report of the stop that reading `file` ends the run with.
inline std::string FailureOf(const std::string& file) {
  RunStop stop = StopOf([&] { Read(file); }, "reading a damaged file");
  EXPECT_EQ(stop.kind, RunStop::Kind::kUnexpected);
  EXPECT_EQ(stop.failure, Failure::kInvalidMidiFile);
  return stop.message;
}

}  // namespace midi_reading
}  // namespace lyraskein
