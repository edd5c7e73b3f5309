// Writing the WRD script: a position line and a text line for every beat,
// line breaks by the width reserve, hyphens, scrolling and mode lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "measure_table.h"
#include "script_sink.h"

namespace lyraskein {

// The greatest byte length of beat 1 over measures 1 to the count.
std::int64_t ComputeMaxLyricWidth(const MeasureTable& table);

// Beats per measure, read from the numerators (measure 0 included as 0).
// A numerator that is not a number, or above 255, ends the run.
std::vector<std::int32_t> ReadBeatCounts(const MeasureTable& table);

// The text shown next after a given beat, skipping empty beats.
class NextLyricFinder {
 public:
  NextLyricFinder(const MeasureTable& table, const std::vector<std::int32_t>& beats);

  // The first non-empty text after beat k of measure m, in the order the
  // texts are read: each later measure from its beat 1 (read even when the
  // measure has no beats) up to its numerator. Empty when there is none.
  std::string_view FindNextLyric(std::int32_t m, std::int64_t k) const;

 private:
  // The first text of measure m, within the beats it is read to.
  std::string_view FirstText(std::int32_t m) const;

  const MeasureTable& table_;
  const std::vector<std::int32_t>& beats_;
  // For each measure, the first measure from it on that has a text to read
  // (0: none); a measure number rather than the text, to keep it small.
  std::vector<std::int32_t> textMeasureFrom_;
};

// Writes the whole script for `table` into `sink`.
void WriteWrdScript(const MeasureTable& table, std::int64_t maxLyricWidth, bool noHyphen,
                    ScriptSink& sink);

// The mode number announced for a denominator: (96 div d) - 1.
std::int32_t ModeNumber(std::int32_t denominator);

}  // namespace lyraskein
