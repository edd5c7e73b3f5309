// Helpers built on the program's interfaces, for tests only: the plain
// definitions the fast reader is held to, and whole lists where the program
// streams.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "event_list/event_list.h"
#include "event_list/tabbed_lines.h"
#include "table/measure_table.h"

namespace lyraskein {

// The retained events of a list, all at once, as a conversion never holds them.
using EventList = std::vector<EventEntry>;

// Cuts the first TAB-separated field off `line`: the field is returned and
// the line loses it and its TAB. Without a TAB the field is the whole line.
// This is what a field is: the reader cuts the same fields while it looks
// for the line's end (TabbedLine), and its tests hold it to this.
inline std::string_view SplitField(std::string_view& line) {
  std::size_t tab = 0;
  while (tab < line.size() && line[tab] != '\t') ++tab;
  std::string_view field = line.substr(0, tab);
  line.remove_prefix(tab < line.size() ? tab + 1 : tab);
  return field;
}

// Calls `visit(line)` with the text of every line of `input`, as the reader
// cuts them.
template <typename Visit>
void ForEachLine(std::string_view input, Visit visit) {
  ForEachTabbedLine(input, [&visit](const TabbedLine& line) { visit(line.Text()); });
}

struct ReadResult {
  EventList events;
  std::int32_t measureCount = 0;  // the measure of the last retained line
};

// The reader's second pass, collecting the events into a list.
inline ReadResult ReadEvents(std::string_view input, bool lyricMode, bool karaokeLayout = false) {
  struct Collector : EventSink {
    void Add(const EventEntry& entry) override { events.push_back(entry); }
    EventList events;
  } collector;
  ReadResult result;
  result.measureCount = ReadEvents(input, lyricMode, karaokeLayout, collector);
  result.events = std::move(collector.events);
  return result;
}

// An input held in memory, handed out as a stream that gives at most
// `mostPerRead` bytes a read: the reader must cut its lines the same
// wherever the reads end.
class MemoryStream : public InputStream {
 public:
  MemoryStream(std::string bytes, std::size_t mostPerRead)
      : bytes_(std::move(bytes)), mostPerRead_(mostPerRead) {}
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t count =
        std::min({size, mostPerRead_, bytes_.size() - static_cast<std::size_t>(offset)});
    bytes_.copy(buffer, count, static_cast<std::size_t>(offset));
    return count;
  }
  std::uint64_t Size() const override { return bytes_.size(); }
  void CheckUnchanged() const override {}

 private:
  std::string bytes_;
  std::size_t mostPerRead_;
};

// An event as text, with views turned into copies: a streamed one lasts
// only as long as the call that hands it over.
inline std::string Describe(const EventEntry& entry) {
  return std::string(entry.measure) + ":" + std::string(entry.beat) + " " +
         std::to_string(static_cast<int>(entry.kind)) + "/" +
         std::to_string(static_cast<int>(entry.breakBefore)) + " " + std::string(entry.value);
}

// The reader's second pass over a stream, the events described.
inline std::pair<std::vector<std::string>, std::int32_t> ReadDescribed(InputStream& input,
                                                                       bool lyricMode,
                                                                       bool karaokeLayout = false) {
  struct Collector : EventSink {
    void Add(const EventEntry& entry) override { events.push_back(Describe(entry)); }
    std::vector<std::string> events;
  } collector;
  const std::int32_t measureCount = ReadEvents(input, lyricMode, karaokeLayout, collector);
  return {std::move(collector.events), measureCount};
}

// The whole table from a list of events, as the builder makes it.
inline MeasureTable BuildMeasureData(const EventList& events, std::int32_t measureCount) {
  MeasureTableBuilder builder;
  for (const EventEntry& entry : events) builder.Add(entry);
  return builder.Finish(measureCount);
}

// The table as the karaoke display and the timed formats read it: with
// every syllable kept in song order beside the beats.
inline MeasureTable BuildMeasureDataWithSyllables(const EventList& events,
                                                  std::int32_t measureCount) {
  MeasureTableBuilder builder;
  builder.KeepSyllables();
  for (const EventEntry& entry : events) builder.Add(entry);
  return builder.Finish(measureCount);
}

// A table of one measure whose beats hold `texts`, four a measure: a fifth
// text joins the first on beat 1.
inline MeasureTable TableOf(const std::vector<std::string>& texts) {
  EventList events;
  static const char* const kBeats[] = {"01", "02", "03", "04"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    events.push_back(EventEntry{"00001", kBeats[i % 4], EventKind::kLyric, texts[i]});
  }
  return BuildMeasureData(events, 1);
}

}  // namespace lyraskein
