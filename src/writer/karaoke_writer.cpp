#include "writer/karaoke_writer.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/numbers.h"
#include "writer/beats.h"
#include "writer/karaoke_layout.h"
#include "writer/karaoke_screen_writer.h"
#include "writer/karaoke_timing.h"
#include "writer/script_lines.h"

namespace lyraskein {

namespace {

static_assert(std::all_of(kKaraokeScreens.begin(), kKaraokeScreens.end(),
                          [](const KaraokeScreen& screen) {
                            return LeavesRoomToPark(screen.parkRow);
                          }));

// Whether a syllable's text shows anything: a count-in waits for words,
// not for a blank or a mark alone.
bool ShowsWords(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return c != ' ' && c != kLineMark && c != kVerseMark; });
}

// The syllables shown, one after the other, with the count-ins before
// them: the count-in looks back at the last onset of words.
class Onsets {
 public:
  PlacedSyllable Place(const TimedSyllable& syllable, std::int64_t step, KaraokeClock& clock) {
    PlacedSyllable placed{syllable.Text(), step, clock.TwoBeatsAt(syllable.Measure())};
    if (ShowsWords(placed.text)) {
      const StepMeter meter = clock.MeterAt(syllable.Measure());
      placed.countIn = CountInMarks(last_, step, meter);
      placed.beatSteps = meter.beatSteps;
      last_ = step;
    }
    return placed;
  }

 private:
  std::optional<std::int64_t> last_;
};

// The syllables the clock shows, in song order, with their steps and the
// count-ins before them.
KaraokeLayout::Source PlacedSyllables(const MeasureTable& table, KaraokeClock& clock) {
  return [&table, &clock, next = std::size_t{0},
          onsets = Onsets()]() mutable -> std::optional<PlacedSyllable> {
    const BlockArray<TimedSyllable>& syllables = table.syllables;
    while (next < syllables.size()) {
      const TimedSyllable& syllable = syllables[next++];
      if (const std::optional<std::int64_t> step = clock.StepOf(syllable)) {
        return onsets.Place(syllable, *step, clock);
      }
    }
    return std::nullopt;
  };
}

// A count-in's mark: a wide circle where the script's set has one.
std::string_view CountInMark(Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf8:
      return "\xE2\x97\x8F";
    case Encoding::kShiftJis:
      return "\x81\x9C";
    default:
      return "*";
  }
}

// When each block is drawn, lit and cleared: the title and the first two
// blocks at once; each block's syllables lit on their steps; and as each
// block after the first starts, the area of the one before it shows the
// block after it.
class BlockSchedule {
 public:
  BlockSchedule(const MeasureTable& table, const KaraokeSong& song, const KaraokeOptions& options,
                KaraokeClock& clock, ScriptSink& sink)
      : colors_(options.colors),
        titleRows_(TitleRows(song.encoding, song.title)),
        screen_(kKaraokeScreens[titleRows_.size()]),
        layout_(PlacedSyllables(table, clock), song.encoding, options.noHyphen, screen_.blockLines),
        out_(sink, song.encoding, screen_.parkRow, clock.Modes()),
        mark_(CountInMark(song.encoding)) {}

  void Write() {
    out_.Start();
    WriteTitle();
    // The block being sung, and the one after it, already shown.
    std::optional<KaraokeBlock> sung = layout_.NextBlock();
    std::optional<KaraokeBlock> next = layout_.NextBlock();
    if (sung) DrawBlock(*sung, 0);
    if (next) DrawBlock(*next, 1);
    std::int64_t lastStepBefore = 0;  // of the block sung before this one
    for (std::size_t block = 0; sung; ++block) {
      for (std::size_t i = 0; i < sung->units.size(); ++i) {
        if (i == 0 && sung->countIn > 0) CountIn(*sung, block % 2);
        out_.WaitUntil(sung->units[i].step);
        if (i == 0 && sung->countIn > 0) ClearCountIn(block % 2);
        Light(sung->units[i], block % 2);
        // The block sung before this one is done with: its area shows the
        // block after this one. Where this block starts on the step that
        // one ends, its last syllables stay lit for that step: the area is
        // cleared on the next, and what else this block sings on the step
        // lights there.
        if (i == 0 && block > 0) {
          out_.WaitUntil(lastStepBefore + 1);
          ClearArea((block + 1) % 2);
          out_.Clear(screen_.parkRow, kScreenRows);
          next = layout_.NextBlock();
          if (next) DrawBlock(*next, (block + 1) % 2);
        }
      }
      lastStepBefore = sung->LastStep();
      sung = std::move(next);
      next.reset();
    }
    out_.Finish();
  }

 private:
  std::int64_t RowOf(std::size_t area, std::int32_t line) const {
    return screen_.areaTop[area] + line;
  }

  void WriteTitle() {
    for (std::size_t row = 0; row < titleRows_.size(); ++row) {
      out_.MoveTo(static_cast<std::int64_t>(row) + 1, 1);
      out_.SetColor(colors_.waiting);
      out_.WriteText(titleRows_[row], false);
    }
  }

  void DrawBlock(const KaraokeBlock& block, std::size_t area) {
    out_.SetColor(colors_.waiting);
    for (std::size_t i = 0; i < block.units.size(); ++i) {
      const KaraokeUnit& unit = block.units[i];
      // A line's texts follow one another from its first one's column.
      if (i == 0 || unit.line != block.units[i - 1].line || unit.apart) {
        out_.MoveTo(RowOf(area, unit.line), unit.column);
      }
      out_.WriteText(unit.text, unit.hyphen);
    }
    for (const KaraokeUnit& unit : block.units) {
      if (unit.reading.empty()) continue;
      out_.MoveTo(RowOf(area, unit.line) - 1, unit.readingColumn);
      out_.WriteText(unit.reading, false);
    }
  }

  // The row a count-in takes: the blank one right above the area.
  std::int64_t CountInRow(std::size_t area) const { return screen_.areaTop[area] - 1; }

  // k marks k beats before the block's first syllable, k from its count
  // down to 1; where the song starts too soon for the first, from as many
  // as there are beats.
  void CountIn(const KaraokeBlock& block, std::size_t area) {
    for (std::int32_t k = block.countIn; k >= 1; --k) {
      const std::int64_t step = block.FirstStep() - k * block.beatSteps;
      if (step < 0) continue;
      out_.WaitUntil(step);
      ClearCountIn(area);
      out_.MoveTo(CountInRow(area), 1);
      out_.SetColor(colors_.waiting);
      std::string marks;
      for (std::int32_t i = 0; i < k; ++i) marks += mark_;
      out_.WriteText(marks, false);
    }
  }

  void ClearCountIn(std::size_t area) { out_.Clear(CountInRow(area), CountInRow(area)); }

  void ClearArea(std::size_t area) {
    out_.Clear(screen_.areaTop[area], screen_.areaTop[area] + screen_.blockLines - 1);
  }

  // The unit's text again, in the sung colour, and its reading.
  void Light(const KaraokeUnit& unit, std::size_t area) {
    out_.MoveTo(RowOf(area, unit.line), unit.column);
    out_.SetColor(colors_.sung);
    out_.WriteText(unit.text, unit.hyphen);
    if (unit.reading.empty()) return;
    out_.MoveTo(RowOf(area, unit.line) - 1, unit.readingColumn);
    out_.WriteText(unit.reading, false);
  }

  const KaraokeColors colors_;
  const std::vector<std::string_view> titleRows_;  // views of the song's title
  const KaraokeScreen screen_;
  KaraokeLayout layout_;
  KaraokeScreenWriter out_;
  const std::string_view mark_;
};

}  // namespace

bool AreKaraokeColors(const KaraokeColors& colors) {
  const auto safe = [](std::int32_t c) { return c == 0 || (c >= 30 && c <= 37); };
  return safe(colors.waiting) && safe(colors.sung) && colors.waiting != colors.sung;
}

KaraokeExtras FindKaraokeExtras(const MeasureTable& table, std::uint16_t ticksPerQuarter) {
  CheckDenominators(table);
  const BeatCounts beats(table);
  KaraokeClock clock(table, beats, ticksPerQuarter);
  KaraokeExtras extras;
  Onsets onsets;
  for (std::size_t i = 0; i < table.syllables.size(); ++i) {
    const TimedSyllable& syllable = table.syllables[i];
    const std::string_view text = syllable.Text();
    extras.readings += std::count(text.begin(), text.end(), kReadingBase);
    if (const std::optional<std::int64_t> step = clock.StepOf(syllable)) {
      const PlacedSyllable placed = onsets.Place(syllable, *step, clock);
      if (placed.countIn > 0) {
        extras.countIns.push_back(
            CountInPlace{syllable.Measure(), syllable.Beat(), placed.countIn});
      }
    }
  }
  return extras;
}

void WriteKaraokeScript(const MeasureTable& table, const KaraokeSong& song,
                        const KaraokeOptions& options, ScriptSink& sink) {
  CheckDenominators(table);
  const BeatCounts beats(table);
  KaraokeClock clock(table, beats, song.ticksPerQuarter);
  BlockSchedule(table, song, options, clock, sink).Write();
}

}  // namespace lyraskein
