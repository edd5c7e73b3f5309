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

// A longer title keeps its first three rows: a fourth would leave each area
// four lines, too few for most songs' verses.
inline constexpr std::int32_t kMostTitleRows = 3;

// Indexed by the title's rows (none shows as one). The player's rows stay
// 17-25 in each: the screen writer counts on nine of them (see kWaitsPerPark),
// so a longer title takes its rows from the areas, whose tops move down.
inline constexpr std::array<KaraokeScreen, kMostTitleRows + 1> kKaraokeScreens = {{
    {0, {3, 10}, 6, 17},
    {1, {3, 10}, 6, 17},
    {2, {4, 10}, 5, 17},
    {3, {5, 11}, 5, 17},
}};

// The title in rows of at most 79 columns, in the song's own character set.
// One that fits is a row as it is. A longer one breaks at its blanks, which
// the break drops, and between two characters where one of them is wide (as
// Japanese breaks), but not before a closing mark such as "。" or after an
// opening one such as "「"; only a word wider than a row is cut between any
// two characters. A row never starts with "@" or "^" (the player would read
// a command): a blank before one stays at the start of its row. At most
// kMostTitleRows rows: the words after them are dropped.
// The rows are views of `title`.
std::vector<std::string_view> TitleRows(Encoding encoding, std::string_view title);

// What the layout reads: a syllable in song order, its text with the mark
// of the line or verse it starts (as in the table), when it is sung, and
// how many steps two beats take there.
struct PlacedSyllable {
  std::string_view text;
  std::int64_t step;
  std::int64_t twoBeats;
};

// A syllable, or a piece of one too wide for a line, at its place.
struct KaraokeUnit {
  std::string_view text;  // as shown: no mark, never starting with "@" or "^"
  std::int64_t step;
  std::int32_t line;      // in its block, from 0
  std::int64_t column;    // from 1
  bool hyphen = false;    // a "-" after it: the line's end breaks a word there
};

// Lines shown together, and sung one after the other.
struct KaraokeBlock {
  std::vector<KaraokeUnit> units;  // in song order, and so by line
  std::int32_t lines = 0;
  std::int64_t twoBeats = 1;  // at its first syllable

  std::int64_t FirstStep() const { return units.front().step; }
  std::int64_t LastStep() const { return units.back().step; }
};

// Makes the blocks one at a time from syllables pulled in song order, so
// that a song of any length holds only a few blocks at once. A line ends
// where the song starts a new one, or where the next syllable would pass
// column 79 (with a hyphen between two Latin letters, unless `noHyphen`); a
// verse, or a line past `blockLines`, starts a new block. A block that would
// be sung for less than two beats takes in the next one where its lines
// fit: the block after it is shown only once it starts, and must show ahead.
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
  };

  std::optional<KaraokeBlock> NextRawBlock();
  std::optional<Line> NextLine();
  void Place(const PlacedSyllable& syllable);
  void EndLine(bool hyphen);

  Source source_;
  Encoding encoding_;
  bool noHyphen_;
  std::int32_t blockLines_;
  bool sourceDone_ = false;
  Line line_;                    // being filled
  std::int64_t used_ = 0;        // its columns
  LineBreak pendingBreak_ = LineBreak::kNone;
  std::deque<Line> lines_;       // ended, not yet in a block (or given back by one)
  std::optional<KaraokeBlock> heldBlock_;  // read to decide a merge
};

// The longest start of `text` that takes at most `columns` columns, cut
// between two characters and not before an "@" or "^" where another cut
// will do; at least one character.
std::size_t CutAtColumns(Encoding encoding, std::string_view text, std::int64_t columns);

}  // namespace lyraskein
