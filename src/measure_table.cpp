#include "measure_table.h"

#include <algorithm>

namespace lyraskein {

namespace {

// Measure numbers come from five bytes of digits; no table is larger.
constexpr std::int32_t kMaxMeasure = 99999;

// Input in order, the usual case, needs no sorting; stable keeps list order
// among equals.
template <typename T, typename Less>
void SortInListOrder(std::vector<T>& items, Less less) {
  if (!std::is_sorted(items.begin(), items.end(), less)) {
    std::stable_sort(items.begin(), items.end(), less);
  }
}

}  // namespace

void MeasureTableBuilder::Add(const EventEntry& entry) {
  if (failure_) return;
  try {
    if (entry.kind == EventKind::kTimeSignature) {
      signatures_.push_back(SignatureEvent{ParseInteger(entry.measure), entry.value});
    } else {
      AddText(entry);
    }
  } catch (RunStop& stop) {
    failure_ = std::move(stop);
  }
}

void MeasureTableBuilder::AddText(const EventEntry& entry) {
  std::int32_t measure = ParseInteger(entry.measure);
  std::int32_t beat = ParseInteger(entry.beat);
  if (measure < 0 || measure > kMaxMeasure) {
    UnexpectedFailure("measure out of range", "measure \"" + std::string(entry.measure) +
                                                  "\" has no place in the measure table",
                      entry.measure);
  }
  if (beat < 1) {
    UnexpectedFailure("beat out of range",
                      "beat \"" + std::string(entry.beat) + "\" is not a beat of a measure", entry.beat);
  }
  highestTextMeasure_ = std::max(highestTextMeasure_, measure);
  // An emptied value still counts for the measure count, but adds nothing to
  // its beat, unless it starts a new line there.
  std::string_view text = entry.value;
  if (entry.breakBefore != LineBreak::kNone) {
    char* marked = markedTexts_.Allocate(text.size() + 1);
    marked[0] = entry.breakBefore == LineBreak::kVerse ? kVerseMark : kLineMark;
    std::copy(text.begin(), text.end(), marked + 1);
    text = std::string_view(marked, text.size() + 1);
  }
  if (!text.empty()) Place(PlacedText{measure, beat, text});
}

MeasureTableBuilder::MeasureTableBuilder() {
  // Room for every measure there can be, so that the rows never move.
  rows_.reserve(static_cast<std::size_t>(kMaxMeasure) + 1);
}

// Input in order puts every text straight into its beat: a measure's run is
// the last in beatTexts_ while its texts come in, and grows in place.
void MeasureTableBuilder::Place(const PlacedText& placed) {
  if (rows_.size() <= static_cast<std::size_t>(placed.measure)) {
    rows_.resize(static_cast<std::size_t>(placed.measure) + 1);
  }
  MeasureRecords::Row& run = rows_[static_cast<std::size_t>(placed.measure)];
  const auto beat = static_cast<std::uint32_t>(placed.beat);
  if (beat > run.beatCount) {
    if (run.beatCount == 0) {
      run.beats = beatTexts_.NewRun(beat);
    } else if (beatTexts_.IsLastRun(run.beats, run.beatCount)) {
      run.beats = beatTexts_.GrowLastRun(run.beats, run.beatCount, beat);
    } else {
      AddPending(placed, {});
      return;
    }
    run.beatCount = beat;
  }
  std::string_view& slot = run.beats[beat - 1];
  if (slot.empty()) {
    slot = placed.text;
  } else {
    AddPending(placed, slot);
  }
}

// Counts what joining may take: the text, and the one already in its beat
// (again for each pending text of that beat, which only overestimates).
void MeasureTableBuilder::AddPending(const PlacedText& placed, std::string_view inBeat) {
  pending_.push_back(placed);
  joinedBytes_ += placed.text.size() + inBeat.size();
}

// A beat's text in beatTexts_ always came before its pending texts in the
// list, so joining it with them in their order keeps list order.
void MeasureTableBuilder::PlacePending(MeasureTable& table) {
  // Second texts for a beat of input in order come in order already.
  SortInListOrder(pending_, [](const PlacedText& a, const PlacedText& b) {
    return a.measure != b.measure ? a.measure < b.measure : a.beat < b.beat;
  });
  // All joined texts go into one block, sized beforehand so that it never
  // moves under the views taken into it.
  table.joinedTexts.reserve(joinedBytes_);
  for (auto first = pending_.cbegin(); first != pending_.cend();) {
    auto last = std::find_if(first, pending_.cend(), [first](const PlacedText& placed) {
      return placed.measure != first->measure;
    });
    PlaceMeasurePending(first, last, table);
    first = last;
  }
}

void MeasureTableBuilder::PlaceMeasurePending(std::vector<PlacedText>::const_iterator first,
                                              std::vector<PlacedText>::const_iterator last,
                                              MeasureTable& table) {
  MeasureRecords::Row& run = rows_[static_cast<std::size_t>(first->measure)];
  const auto highestBeat = static_cast<std::uint32_t>(std::prev(last)->beat);
  if (highestBeat > run.beatCount) {
    // The run can't grow where it is: it moves to the end, once per measure.
    std::string_view* moved = beatTexts_.NewRun(highestBeat);
    std::copy_n(run.beats, run.beatCount, moved);
    run.beats = moved;
    run.beatCount = highestBeat;
  }
  for (auto text = first; text != last;) {
    auto beatEnd = std::find_if(text, last, [text](const PlacedText& placed) {
      return placed.beat != text->beat;
    });
    std::string_view& slot = run.beats[text->beat - 1];
    if (slot.empty() && std::next(text) == beatEnd) {
      slot = text->text;
    } else {
      std::vector<char>& joined = table.joinedTexts;
      const std::size_t start = joined.size();
      joined.insert(joined.end(), slot.begin(), slot.end());
      for (; text != beatEnd; ++text) joined.insert(joined.end(), text->text.begin(), text->text.end());
      slot = std::string_view(joined.data() + start, joined.size() - start);
    }
    text = beatEnd;
  }
}

// Every measure takes the signature in force at it: that of the last entry on
// it, a part left empty keeping the previous measure's.
void MeasureTableBuilder::FillSignatures(MeasureTable& table) {
  SortInListOrder(signatures_, [](const SignatureEvent& a, const SignatureEvent& b) {
    return a.measure < b.measure;
  });
  std::vector<MeasureRecords::Signature>& signatures = table.MeasureData.signatures_;
  signatures.push_back({"4", "4"});
  auto apply = [&signatures](const SignatureEvent& event) {
    MeasureRecords::Signature next = signatures.back();
    std::string_view numerator, denominator;
    SplitTimeSignature(event.value, numerator, denominator);
    if (!numerator.empty()) next.numerator = numerator;
    if (!denominator.empty()) next.denominator = denominator;
    signatures.push_back(next);
  };
  auto next = signatures_.cbegin();
  // Only one entry is in force at measure 1, its own or else the last one
  // before it; measure 1 has no previous measure, so a part that entry leaves
  // empty is "4", never a part of an earlier entry.
  const SignatureEvent* inForce = nullptr;
  for (; next != signatures_.cend() && next->measure < 1; ++next) inForce = &*next;
  for (std::int32_t m = 1; m <= table.measureCount; ++m) {
    if (m > 1) inForce = nullptr;
    for (; next != signatures_.cend() && next->measure == m; ++next) inForce = &*next;
    if (inForce != nullptr) apply(*inForce);
    table.MeasureData.rows_[static_cast<std::size_t>(m)].signature =
        static_cast<std::uint32_t>(signatures.size() - 1);
  }
}

void MeasureTableBuilder::FillRows(MeasureTable& table) {
  rows_.resize(static_cast<std::size_t>(std::max(table.measureCount, 0)) + 1);
  table.MeasureData.rows_ = std::move(rows_);
  table.MeasureData.beatTexts_ = std::move(beatTexts_);
  table.markedTexts = std::move(markedTexts_);
}

MeasureTable MeasureTableBuilder::Finish(std::int32_t measureCount) {
  if (failure_) throw *failure_;
  MeasureTable table;
  table.measureCount = measureCount;
  if (highestTextMeasure_ >= 0) table.measureCount = std::max(measureCount, highestTextMeasure_);
  if (table.measureCount > kMaxMeasure) {
    UnexpectedFailure("measure out of range",
                      "measure " + std::to_string(table.measureCount) + " is beyond the table");
  }
  PlacePending(table);
  FillRows(table);
  FillSignatures(table);
  return table;
}

void SplitTimeSignature(std::string_view value, std::string_view& numerator,
                        std::string_view& denominator) {
  std::size_t slash = value.find('/');
  numerator = slash == std::string_view::npos ? std::string_view() : value.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? value : value.substr(slash + 1);
  denominator = rest.substr(0, rest.find(' '));
}

MeasureTable BuildMeasureData(const EventList& events, std::int32_t measureCount) {
  MeasureTableBuilder builder;
  for (const EventEntry& entry : events) builder.Add(entry);
  return builder.Finish(measureCount);
}

}  // namespace lyraskein
