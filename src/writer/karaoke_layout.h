// Where a karaoke display puts each syllable: lines (the song's own, and
// breaks by width), gathered in blocks that take turns on the screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/encoding.h"
#include "table/events.h"
#include "writer/title_rows.h"

namespace lyraskein {

// Where the display's parts stand on the 25 rows, for a title of so many
// rows: the title from row 1, a blank row, two areas of `blockLines` rows
// with a blank row between them, and from `parkRow` to row 25 the rows the
// cursor waits on while the player prints the song's own words there.
struct KaraokeScreen {
  std::int32_t titleRows;
  std::array<std::int64_t, 2> areaTop;
  std::int32_t blockLines;
  std::int64_t parkRow;
};

// Indexed by the title's rows (none shows as one). The player's rows stay
// 17-25 in each: the screen writer counts on nine of them (see kWaitsPerPark),
// so a longer title takes its rows from the areas, whose tops move down.
inline constexpr std::array<KaraokeScreen, kMostTitleRows + 1> kKaraokeScreens = {{
    {0, {3, 10}, 6, 17},
    {1, {3, 10}, 6, 17},
    {2, {4, 10}, 5, 17},
    {3, {5, 11}, 5, 17},
}};

// What the layout reads: a syllable in song order, its text with the mark
// of the line or verse it starts (as in the table) and the readings it
// holds (kReadingBase), when it is sung, and how many steps two beats take
// there; and the count-in it gets (see CountInMarks), which starts a block.
struct PlacedSyllable {
  std::string_view text;
  std::int64_t step;
  std::int64_t twoBeats;
  std::int32_t countIn = 0;    // marks; 0 for none
  std::int64_t beatSteps = 1;  // steps a beat takes there, for the count-in
};

// A syllable, or a piece of one (too wide for a line, or the kanji a
// reading stands over), at its place.
struct KaraokeUnit {
  std::string_view text;  // as shown: no mark, never starting with "@" or "^"
  std::int64_t step;
  std::int32_t line;    // the row of its text in its block, from 0
  std::int64_t column;  // from 1
  bool hyphen = false;  // a "-" after it: the line's end breaks a word there
  // The reading shown on the row above, from readingColumn; empty for none.
  std::string_view reading = {};
  std::int64_t readingColumn = 0;
  // Blanks before it: the line was spaced out for its reading.
  bool apart = false;
};

// Lines shown together, and sung one after the other. A line with a
// reading takes two rows, its readings above its words.
struct KaraokeBlock {
  std::vector<KaraokeUnit> units;  // in song order, and so by line
  std::int32_t rows = 0;
  std::int64_t twoBeats = 1;  // at its first syllable
  std::int32_t countIn = 0;   // marks before its first syllable; 0 for none
  std::int64_t beatSteps = 1;

  std::int64_t FirstStep() const { return units.front().step; }
  std::int64_t LastStep() const { return units.back().step; }
};

// Makes the blocks one at a time from syllables pulled in song order, so
// that a song of any length holds only a few blocks at once. A line ends
// where the song starts a new one, or where the next syllable would pass
// column 79 (with a hyphen between two Latin letters, unless `noHyphen`); a
// verse, a count-in, or a line past `blockLines` rows starts a new block. A
// block that would be sung for less than two beats takes in the next one
// where its rows fit and it has no count-in: the block after it is shown
// only once it starts, and must show ahead.
//
// A reading stands centred over its kanji (half a column to the left where
// the difference is odd); where it would reach column 0 or come nearer than
// one blank to the reading before it on the line, the kanji moves right
// with the rest of the line. A reading that fits on no line is left out.
class KaraokeLayout {
 public:
  using Source = std::function<std::optional<PlacedSyllable>()>;

  // REQUIRES: blockLines >= 1.
  KaraokeLayout(Source source, Encoding encoding, bool noHyphen, std::int32_t blockLines)
      : source_(std::move(source)),
        encoding_(encoding),
        noHyphen_(noHyphen),
        blockLines_(blockLines) {}

  // The next block; nothing after the last.
  std::optional<KaraokeBlock> NextBlock();

 private:
  struct Line {
    std::vector<KaraokeUnit> units;
    LineBreak breakBefore = LineBreak::kNone;
    std::int64_t twoBeats = 1;
    std::int64_t readingEnd = 0;  // the last column of its last reading; 0 for none
    std::int32_t countIn = 0;
    std::int64_t beatSteps = 1;
    std::int32_t Rows() const { return readingEnd > 0 ? 2 : 1; }
  };

  std::optional<KaraokeBlock> NextRawBlock();
  std::optional<Line> NextLine();
  void Place(const PlacedSyllable& syllable);
  void PlaceText(std::string_view text, const PlacedSyllable& syllable);
  void PlaceUnderReading(std::string_view kanji, std::string_view reading,
                         const PlacedSyllable& syllable);
  void StartUnit(const PlacedSyllable& syllable);
  void EndLine(bool hyphen);

  Source source_;
  Encoding encoding_;
  bool noHyphen_;
  std::int32_t blockLines_;
  bool sourceDone_ = false;
  Line line_;              // being filled
  std::int64_t used_ = 0;  // its columns
  LineBreak pendingBreak_ = LineBreak::kNone;
  std::deque<Line> lines_;                 // ended, not yet in a block (or given back by one)
  std::optional<KaraokeBlock> heldBlock_;  // read to decide a merge
};

// Where a reading `readingWidth` columns wide starts, centred over kanji
// `kanjiWidth` wide, from their first column: half the difference, rounded
// down (a reading one column wider starts one to the left).
std::int64_t ReadingOffset(std::int64_t kanjiWidth, std::int64_t readingWidth);

// The longest start of `text` that takes at most `columns` columns, cut
// between two characters and not before an "@" or "^" where another cut
// will do; at least one character.
std::size_t CutAtColumns(Encoding encoding, std::string_view text, std::int64_t columns);

}  // namespace lyraskein
