#include "measure_table.h"

#include <algorithm>

#include "shared.h"

namespace lyraskein {

namespace {

struct PlacedText {
  std::int32_t measure;
  std::int32_t beat;
  std::string_view text;
};

struct Signature {
  std::string_view numerator;
  std::string_view denominator;
};

// Measure numbers come from five bytes of digits; no table is larger.
constexpr std::int32_t kMaxMeasure = 99999;

// The lyric and text events with their positions converted, checked and
// ordered by position (list order kept within a beat).
std::vector<PlacedText> PlaceTexts(const EventList& events) {
  std::vector<PlacedText> placed;
  for (const EventEntry& entry : events) {
    if (entry.kind == EventKind::kTimeSignature) continue;
    std::int32_t measure = ParseInteger(entry.measure);
    std::int32_t beat = ParseInteger(entry.beat);
    if (measure < 0 || measure > kMaxMeasure) {
      UnexpectedFailure("measure out of range", "measure \"" + std::string(entry.measure) +
                                                    "\" has no place in the measure table");
    }
    if (beat < 1) {
      UnexpectedFailure("beat out of range",
                        "beat \"" + std::string(entry.beat) + "\" is not a beat of a measure");
    }
    placed.push_back(PlacedText{measure, beat, entry.value});
  }
  auto byPosition = [](const PlacedText& a, const PlacedText& b) {
    return a.measure != b.measure ? a.measure < b.measure : a.beat < b.beat;
  };
  if (!std::is_sorted(placed.begin(), placed.end(), byPosition)) {
    std::stable_sort(placed.begin(), placed.end(), byPosition);
  }
  return placed;
}

// For every measure, the last time-signature event placed exactly on it.
std::vector<const EventEntry*> SignatureEvents(const EventList& events,
                                               std::int32_t measureCount,
                                               const EventEntry*& beforeFirst) {
  std::vector<const EventEntry*> at(static_cast<std::size_t>(std::max(measureCount, 0)) + 1,
                                   nullptr);
  std::int32_t greatestBefore = 0;
  beforeFirst = nullptr;
  for (const EventEntry& entry : events) {
    if (entry.kind != EventKind::kTimeSignature) continue;
    std::int32_t measure = ParseInteger(entry.measure);
    if (measure >= 1 && measure <= measureCount) {
      at[static_cast<std::size_t>(measure)] = &entry;
    } else if (measure < 1 && (beforeFirst == nullptr || measure >= greatestBefore)) {
      beforeFirst = &entry;  // in force at measure 1 unless measure 1 has its own
      greatestBefore = measure;
    }
  }
  return at;
}

void FillSignatures(MeasureTable& table, const EventList& events) {
  const EventEntry* beforeFirst = nullptr;
  std::vector<const EventEntry*> at = SignatureEvents(events, table.measureCount, beforeFirst);
  Signature current{"4", "4"};
  auto apply = [&current](const EventEntry* entry) {
    std::string_view numerator, denominator;
    SplitTimeSignature(entry->value, numerator, denominator);
    // A part left empty keeps the previous measure's.
    if (!numerator.empty()) current.numerator = numerator;
    if (!denominator.empty()) current.denominator = denominator;
  };
  // Only one entry is in force at measure 1, its own or else the last one
  // before it; measure 1 has no previous measure, so a part that entry leaves
  // empty is "4", never a part of an earlier entry.
  if (table.measureCount >= 1 && at[1] == nullptr) at[1] = beforeFirst;
  for (std::int32_t m = 1; m <= table.measureCount; ++m) {
    if (at[static_cast<std::size_t>(m)] != nullptr) apply(at[static_cast<std::size_t>(m)]);
    table.MeasureData[static_cast<std::size_t>(m)].Numerator = current.numerator;
    table.MeasureData[static_cast<std::size_t>(m)].Denominator = current.denominator;
  }
}

// Stores each beat's text; several events on one beat are joined in list order.
void FillTexts(MeasureTable& table, const std::vector<PlacedText>& placed) {
  for (std::size_t i = 0; i < placed.size();) {
    std::size_t end = i + 1;
    while (end < placed.size() && placed[end].measure == placed[i].measure &&
           placed[end].beat == placed[i].beat) {
      ++end;
    }
    std::string_view text = placed[i].text;
    if (end - i > 1) {
      std::string& joined = table.joinedTexts.emplace_back();
      for (std::size_t j = i; j < end; ++j) joined += placed[j].text;
      text = joined;
    }
    table.MeasureData[static_cast<std::size_t>(placed[i].measure)].Lyrics.Set(placed[i].beat,
                                                                                text);
    i = end;
  }
}

}  // namespace

void LyricArrayType::Set(std::int32_t beat, std::string_view text) {
  if (text.empty()) return;  // an emptied value still counts for the count, not the beat
  std::size_t index = static_cast<std::size_t>(beat) - 1;
  if (index >= beats_.size()) beats_.resize(index + 1);
  beats_[index] = text;
}

void SplitTimeSignature(std::string_view value, std::string_view& numerator,
                        std::string_view& denominator) {
  std::size_t slash = value.find('/');
  numerator = slash == std::string_view::npos ? std::string_view() : value.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? value : value.substr(slash + 1);
  denominator = rest.substr(0, rest.find(' '));
}

MeasureTable BuildMeasureData(const EventList& events, std::int32_t measureCount) {
  std::vector<PlacedText> placed = PlaceTexts(events);
  MeasureTable table;
  table.measureCount = measureCount;
  if (!placed.empty()) table.measureCount = std::max(measureCount, placed.back().measure);
  if (table.measureCount > kMaxMeasure) {
    UnexpectedFailure("measure out of range",
                      "measure " + std::to_string(table.measureCount) + " is beyond the table");
  }
  table.MeasureData.resize(static_cast<std::size_t>(std::max(table.measureCount, 0)) + 1);
  FillSignatures(table, events);
  FillTexts(table, placed);
  return table;
}

}  // namespace lyraskein
