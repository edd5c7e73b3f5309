// Helpers built on the program's interfaces, for tests only: the plain
// definitions the fast reader is held to, and whole lists where the program
// streams.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "event_list.h"
#include "measure_table.h"
#include "tabbed_lines.h"

namespace lyraskein {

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

// The whole table from a list of events, as the builder makes it.
inline MeasureTable BuildMeasureData(const EventList& events, std::int32_t measureCount) {
  MeasureTableBuilder builder;
  for (const EventEntry& entry : events) builder.Add(entry);
  return builder.Finish(measureCount);
}

}  // namespace lyraskein
