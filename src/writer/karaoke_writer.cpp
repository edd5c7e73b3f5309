#include "writer/karaoke_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "writer/beats.h"
#include "writer/karaoke_layout.h"
#include "writer/karaoke_timing.h"
#include "writer/script_lines.h"
#include "base/numbers.h"

namespace lyraskein {

namespace {

// The screen (see KaraokeScreen): the title's rows, the two block areas,
// and below them rows left to the player. TiMidity++'s terminal interface
// prints the song's own word events at the cursor, with a new line for each
// line mark: a waiting line stands on the park row, so that the cursor
// waits on the rows below it, and is put back every kWaitsPerPark waits, so
// that what the player prints never reaches past row 25 (a new line there
// would scroll the whole screen) unless it starts more than three lines in
// so many steps: that holds while the park row is no lower on the screen
// than row 25 - kWaitsPerPark - 3.
constexpr std::int64_t kLastRow = 25;
constexpr int kWaitsPerPark = 5;
static_assert(std::all_of(kKaraokeScreens.begin(), kKaraokeScreens.end(),
                          [](const KaraokeScreen& screen) {
                            return screen.parkRow <= kLastRow - kWaitsPerPark - 3;
                          }));
// Colour 8 hides what the player prints on a terminal; nothing of the
// display is ever written in it. A terminal keeps a text hidden until
// colour 0 resets it: a colour set after 8 alone would hide the words too.
constexpr std::int32_t kHidden = 8;
constexpr std::int32_t kReset = 0;

// The clear command of the rows `top` to `bottom`, with its line end.
std::string ClearLine(std::int64_t top, std::int64_t bottom) {
  std::string line = "@TCLS(1,";
  AppendDecimal(line, top);
  line += ",80,";
  AppendDecimal(line, bottom);
  line += ",0,32);\r\n";
  return line;
}

// The screen for a title, with the commands that clear its parts, worked
// out once.
struct ScreenPlan {
  ScreenPlan(Encoding encoding, std::string_view title)
      : titleRows(TitleRows(encoding, title)),
        screen(kKaraokeScreens[titleRows.size()]),
        clearArea{ClearLine(screen.areaTop[0], screen.areaTop[0] + screen.blockLines - 1),
                  ClearLine(screen.areaTop[1], screen.areaTop[1] + screen.blockLines - 1)},
        clearParkRows(ClearLine(screen.parkRow, kLastRow)) {}

  std::vector<std::string_view> titleRows;  // views of the song's title
  KaraokeScreen screen;
  std::array<std::string, 2> clearArea;
  std::string clearParkRows;
};

class KaraokeWriter {
 public:
  KaraokeWriter(const MeasureTable& table, const KaraokeSong& song, const KaraokeOptions& options,
                ScriptSink& sink)
      : table_(table),
        song_(song),
        options_(options),
        plan_(song.encoding, song.title),
        out_(sink) {}

  void Write() {
    CheckDenominators(table_);
    const BeatCounts beats(table_);
    KaraokeClock clock(table_, beats, song_.ticksPerQuarter);
    modes_ = &clock.Modes();
    std::size_t nextSyllable = 0;
    KaraokeLayout layout(
        [&]() -> std::optional<PlacedSyllable> {
          const BlockArray<TimedSyllable>& syllables = table_.syllables;
          while (nextSyllable < syllables.size()) {
            const TimedSyllable& syllable = syllables[nextSyllable++];
            if (const std::optional<std::int64_t> step = clock.StepOf(syllable)) {
              return PlacedSyllable{syllable.Text(), *step, clock.TwoBeatsAt(syllable.Measure())};
            }
          }
          return std::nullopt;
        },
        song_.encoding, options_.noHyphen, plan_.screen.blockLines);

    WriteModesUpTo(0);
    WriteTitle();
    // The block being sung, and the one after it, already shown.
    std::optional<KaraokeBlock> sung = layout.NextBlock();
    std::optional<KaraokeBlock> next = layout.NextBlock();
    if (sung) DrawBlock(*sung, 0);
    if (next) DrawBlock(*next, 1);
    for (std::size_t block = 0; sung; ++block) {
      for (std::size_t i = 0; i < sung->units.size(); ++i) {
        WaitUntil(sung->units[i].step);
        Light(sung->units[i], block % 2);
        // The block sung before this one is done with: its area shows the
        // block after this one.
        if (i == 0 && block > 0) {
          ClearArea((block + 1) % 2);
          out_.Append(plan_.clearParkRows);
          next = layout.NextBlock();
          if (next) DrawBlock(*next, (block + 1) % 2);
        }
      }
      sung = std::move(next);
      next.reset();
    }
    Park();
    out_.Flush();
  }

 private:
  std::int64_t RowOf(std::size_t area, std::int32_t line) const {
    return plan_.screen.areaTop[area] + line;
  }

  void Locate(std::int64_t row, std::int64_t column) {
    char locate[64];
    out_.Append(LocateLine(locate, row, column));
  }

  void Color(std::int32_t color) {
    if (color == color_) return;
    if (hidden_ && color != kReset) ColorLine(kReset);
    hidden_ = color == kHidden;
    color_ = color;
    ColorLine(color);
  }

  void ColorLine(std::int32_t color) {
    char text[32];
    char* const end = text + sizeof text;
    char* start = end - 4;
    std::memcpy(start, ");\r\n", 4);
    start = DigitsBefore(start, static_cast<std::uint64_t>(color));
    start -= 7;
    std::memcpy(start, "@COLOR(", 7);
    out_.Append(std::string_view(start, static_cast<std::size_t>(end - start)));
  }

  // A text at the cursor, costing no step. A text ending in ";" gets a
  // blank (it would join the next line): the layout gave it its column.
  void Text(std::string_view text, bool hyphen) {
    AppendTextLines(out_, song_.encoding, text, hyphen ? "-" : EndingBeforeMore(text), true);
  }

  void WriteTitle() {
    for (std::size_t row = 0; row < plan_.titleRows.size(); ++row) {
      Locate(static_cast<std::int64_t>(row) + 1, 1);
      Color(options_.colors.waiting);
      Text(plan_.titleRows[row], false);
      parked_ = false;
    }
  }

  void DrawBlock(const KaraokeBlock& block, std::size_t area) {
    Color(options_.colors.waiting);
    for (std::size_t i = 0; i < block.units.size(); ++i) {
      const KaraokeUnit& unit = block.units[i];
      // A line's texts follow one another from its first one's column.
      if (i == 0 || unit.line != block.units[i - 1].line) Locate(RowOf(area, unit.line), unit.column);
      Text(unit.text, unit.hyphen);
    }
    parked_ = false;
  }

  void ClearArea(std::size_t area) {
    out_.Append(plan_.clearArea[area]);
    color_.reset();
  }

  // The unit's text again, in the sung colour.
  void Light(const KaraokeUnit& unit, std::size_t area) {
    Locate(RowOf(area, unit.line), unit.column);
    Color(options_.colors.sung);
    Text(unit.text, unit.hyphen);
    parked_ = false;
  }

  void Park() {
    if (parked_) return;
    Locate(plan_.screen.parkRow, 1);
    Color(kHidden);
    parked_ = true;
    waitsSinceParked_ = 0;
  }

  // Empty text lines, each one step, up to `step`; the mode lines on their steps.
  void WaitUntil(std::int64_t step) {
    while (now_ < step) {
      Park();
      if (waitsSinceParked_ == kWaitsPerPark) {
        Locate(plan_.screen.parkRow, 1);
        waitsSinceParked_ = 0;
      }
      out_.Append(kLineEnd);
      ++waitsSinceParked_;
      ++now_;
      WriteModesUpTo(now_);
    }
  }

  void WriteModesUpTo(std::int64_t step) {
    while (nextMode_ < modes_->size() && (*modes_)[nextMode_].step <= step) {
      AppendModeLine(out_, (*modes_)[nextMode_++].n);
    }
  }

  const MeasureTable& table_;
  const KaraokeSong& song_;
  const KaraokeOptions& options_;
  const ScreenPlan plan_;
  ScriptBuffer out_;
  const std::vector<ModeChange>* modes_ = nullptr;
  std::size_t nextMode_ = 0;
  std::int64_t now_ = 0;
  bool parked_ = false;
  int waitsSinceParked_ = 0;
  // The colour in force; nothing where a clear may have changed it.
  std::optional<std::int32_t> color_;
  // Whether colour 8 is in force, which a clear does not end.
  bool hidden_ = false;
};

}  // namespace

bool AreKaraokeColors(const KaraokeColors& colors) {
  const auto safe = [](std::int32_t c) { return c == 0 || (c >= 30 && c <= 37); };
  return safe(colors.waiting) && safe(colors.sung) && colors.waiting != colors.sung;
}

void WriteKaraokeScript(const MeasureTable& table, const KaraokeSong& song,
                        const KaraokeOptions& options, ScriptSink& sink) {
  KaraokeWriter(table, song, options, sink).Write();
}

}  // namespace lyraskein
