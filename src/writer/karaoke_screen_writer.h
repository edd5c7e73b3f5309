// What the karaoke display writes, and what it keeps track of to write it:
// the colour in force, the cursor parked out of the words' way between
// steps, and the step the script has reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/encoding.h"
#include "base/script_sink.h"
#include "writer/karaoke_timing.h"
#include "writer/script_lines.h"

namespace lyraskein {

// TiMidity++'s terminal interface prints the song's own word events at the
// cursor, with a new line for each line mark. Between steps the cursor waits
// on the park row, and is put back there every kWaitsPerPark waits, so that
// what the player prints never reaches past the last row (a new line there
// would scroll the whole screen) unless it starts more than three lines in
// so many steps.
inline constexpr int kWaitsPerPark = 5;

// Whether the rows from `parkRow` down leave the player that room.
constexpr bool LeavesRoomToPark(std::int64_t parkRow) {
  return parkRow <= kScreenRows - kWaitsPerPark - 3;
}

class KaraokeScreenWriter {
 public:
  // Writes into `sink` texts in `encoding`, the step's length changed where
  // `modes` say. Keeps a reference to `modes`.
  // REQUIRES: LeavesRoomToPark(parkRow).
  KaraokeScreenWriter(ScriptSink& sink, Encoding encoding, std::int64_t parkRow,
                      const std::vector<ModeChange>& modes)
      : out_(sink), encoding_(encoding), parkRow_(parkRow), modes_(modes) {}
  KaraokeScreenWriter(ScriptSink&, Encoding, std::int64_t, std::vector<ModeChange>&&) = delete;

  // The mode lines of step 0, written before anything else.
  void Start() { WriteModesUpTo(0); }
  // The cursor parked for good, and everything handed to the sink.
  void Finish();

  // The cursor to `row` and `column`, off the park row.
  void MoveTo(std::int64_t row, std::int64_t column);
  // The colour of the texts after; nothing is written where it is in force.
  void SetColor(std::int32_t color);
  // A text at the cursor, costing no step, with a "-" after it for `hyphen`.
  // A text ending in ";" gets a blank instead (it would join the next line):
  // the layout gave it its column.
  void WriteText(std::string_view text, bool hyphen);
  // Rows `top` to `bottom` cleared. The colour must be set again after it.
  void Clear(std::int64_t top, std::int64_t bottom);
  // Empty text lines, each one step, up to `step`, with the cursor parked;
  // the mode lines on their steps.
  void WaitUntil(std::int64_t step);

 private:
  void Park();
  void WriteModesUpTo(std::int64_t step);

  ScriptBuffer out_;
  const Encoding encoding_;
  const std::int64_t parkRow_;
  const std::vector<ModeChange>& modes_;
  std::size_t nextMode_ = 0;
  std::int64_t now_ = 0;
  bool parked_ = false;
  int waitsSinceParked_ = 0;
  // The colour in force; nothing where a clear may have changed it.
  std::optional<std::int32_t> color_;
  // Whether colour 8 is in force, which a clear does not end.
  bool hidden_ = false;
};

}  // namespace lyraskein
