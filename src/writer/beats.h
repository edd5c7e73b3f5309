// The beats of a song's measures, as its time signatures give them, and the
// text shown next after a beat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "table/measure_table.h"

namespace lyraskein {

// Ends the run on the first change of meter, in measure order, whose
// denominator is not a number or is 0 (the 4/4 before the first is no fault).
void CheckDenominators(const MeasureTable& table);

// Beats per measure, read from the numerators: once per change of meter.
class BeatCounts {
 public:
  // A numerator that is not a number, or above 255, ends the run; the
  // first such in measure order is the one reported.
  explicit BeatCounts(const MeasureTable& table);
  BeatCounts(MeasureTable&&) = delete;  // keeps a reference to the table

  // The beats of measure m (1 to the count).
  std::int32_t At(std::int32_t m) const { return OfChanges(table_.MeasureData.SignaturesUpTo(m)); }
  // The beats where the first `changes` changes of meter are in force.
  std::int32_t OfChanges(std::size_t changes) const { return beats_[changes]; }

 private:
  const MeasureTable& table_;
  std::vector<std::int32_t> beats_;  // [0]: 4/4, [i]: after the i-th change
};

// The text shown next after a given beat, skipping empty beats. Keeps
// references: `table` and `beats` must outlive the finder (made from a
// temporary of either, it does not compile).
class NextLyricFinder {
 public:
  NextLyricFinder(const MeasureTable& table, const BeatCounts& beats)
      : table_(table), beats_(beats) {}
  NextLyricFinder(const MeasureTable&, BeatCounts&&) = delete;
  NextLyricFinder(MeasureTable&&, const BeatCounts&) = delete;

  // The first non-empty text after beat k of measure m, in the order the
  // texts are read: each later measure from its beat 1 (read even when the
  // measure has no beats) up to its numerator. Empty when there is none.
  std::string_view FindNextLyric(std::int32_t m, std::int64_t k) const {
    return FindNext(m, k).text;
  }

  // The same text with its place, so that the one after it can be found.
  struct Found {
    std::string_view text;  // empty for none
    std::int32_t measure = 0;
    std::int32_t beat = 0;
  };
  Found FindNext(std::int32_t m, std::int64_t k) const;

 private:
  // The index of the first text from `from` on (the first text of a
  // measure) that is the first text of its measure within the beats it is
  // read to; the count of texts for none.
  std::size_t FirstReadText(std::size_t from) const;
  Found At(std::size_t i) const;

  const MeasureTable& table_;
  const BeatCounts& beats_;
  // The last search: from `searchedFrom_` the first text read is at
  // `found_`, so a search from any measure between them ends there too.
  // Searches in song order, as the writer makes them, take linear time in all.
  mutable std::size_t searchedFrom_ = 1;
  mutable std::size_t found_ = 0;
};

}  // namespace lyraskein
