#include "writer/karaoke_writer.h"

#include <algorithm>
#include <cstddef>
#include <optional>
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

// The syllables the clock shows, in song order, with their steps.
KaraokeLayout::Source PlacedSyllables(const MeasureTable& table, KaraokeClock& clock) {
  return [&table, &clock, next = std::size_t{0}]() mutable -> std::optional<PlacedSyllable> {
    const BlockArray<TimedSyllable>& syllables = table.syllables;
    while (next < syllables.size()) {
      const TimedSyllable& syllable = syllables[next++];
      if (const std::optional<std::int64_t> step = clock.StepOf(syllable)) {
        return PlacedSyllable{syllable.Text(), *step, clock.TwoBeatsAt(syllable.Measure())};
      }
    }
    return std::nullopt;
  };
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
        layout_(PlacedSyllables(table, clock), song.encoding, options.noHyphen,
                screen_.blockLines),
        out_(sink, song.encoding, screen_.parkRow, clock.Modes()) {}

  void Write() {
    out_.Start();
    WriteTitle();
    // The block being sung, and the one after it, already shown.
    std::optional<KaraokeBlock> sung = layout_.NextBlock();
    std::optional<KaraokeBlock> next = layout_.NextBlock();
    if (sung) DrawBlock(*sung, 0);
    if (next) DrawBlock(*next, 1);
    for (std::size_t block = 0; sung; ++block) {
      for (std::size_t i = 0; i < sung->units.size(); ++i) {
        out_.WaitUntil(sung->units[i].step);
        Light(sung->units[i], block % 2);
        // The block sung before this one is done with: its area shows the
        // block after this one.
        if (i == 0 && block > 0) {
          ClearArea((block + 1) % 2);
          out_.Clear(screen_.parkRow, kScreenRows);
          next = layout_.NextBlock();
          if (next) DrawBlock(*next, (block + 1) % 2);
        }
      }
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
      if (i == 0 || unit.line != block.units[i - 1].line) {
        out_.MoveTo(RowOf(area, unit.line), unit.column);
      }
      out_.WriteText(unit.text, unit.hyphen);
    }
  }

  void ClearArea(std::size_t area) {
    out_.Clear(screen_.areaTop[area], screen_.areaTop[area] + screen_.blockLines - 1);
  }

  // The unit's text again, in the sung colour.
  void Light(const KaraokeUnit& unit, std::size_t area) {
    out_.MoveTo(RowOf(area, unit.line), unit.column);
    out_.SetColor(colors_.sung);
    out_.WriteText(unit.text, unit.hyphen);
  }

  const KaraokeColors colors_;
  const std::vector<std::string_view> titleRows_;  // views of the song's title
  const KaraokeScreen screen_;
  KaraokeLayout layout_;
  KaraokeScreenWriter out_;
};

}  // namespace

bool AreKaraokeColors(const KaraokeColors& colors) {
  const auto safe = [](std::int32_t c) { return c == 0 || (c >= 30 && c <= 37); };
  return safe(colors.waiting) && safe(colors.sung) && colors.waiting != colors.sung;
}

void WriteKaraokeScript(const MeasureTable& table, const KaraokeSong& song,
                        const KaraokeOptions& options, ScriptSink& sink) {
  CheckDenominators(table);
  const BeatCounts beats(table);
  KaraokeClock clock(table, beats, song.ticksPerQuarter);
  BlockSchedule(table, song, options, clock, sink).Write();
}

}  // namespace lyraskein
