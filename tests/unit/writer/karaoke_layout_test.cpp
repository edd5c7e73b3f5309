#include "writer/karaoke_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace lyraskein {
namespace {

// Each block as the screen would show it: one string per row, each
// syllable as "column:text" with a "-" where the line breaks a word, each
// reading as "column:reading" on the row above its kanji; a block with a
// count-in starts with "N marks".
using Shown = std::vector<std::vector<std::string>>;

Shown Lay(const std::vector<PlacedSyllable>& syllables, bool noHyphen = false,
          Encoding encoding = Encoding::kCp1252, std::int32_t blockLines = 6) {
  std::size_t next = 0;
  KaraokeLayout layout(
      [&]() -> std::optional<PlacedSyllable> {
        if (next == syllables.size()) return std::nullopt;
        return syllables[next++];
      },
      encoding, noHyphen, blockLines);
  Shown blocks;
  while (std::optional<KaraokeBlock> block = layout.NextBlock()) {
    std::vector<std::string> lines(static_cast<std::size_t>(block->rows));
    for (const KaraokeUnit& unit : block->units) {
      std::string& line = lines[static_cast<std::size_t>(unit.line)];
      if (!line.empty()) line += ' ';
      line += std::to_string(unit.column) + ":" + std::string(unit.text) + (unit.hyphen ? "-" : "");
      if (unit.reading.empty()) continue;
      std::string& above = lines[static_cast<std::size_t>(unit.line - 1)];
      if (!above.empty()) above += ' ';
      above += std::to_string(unit.readingColumn) + ":" + std::string(unit.reading);
    }
    if (block->countIn > 0) lines.insert(lines.begin(), std::to_string(block->countIn) + " marks");
    blocks.push_back(lines);
  }
  return blocks;
}

// Syllables a beat apart, two beats taking two steps, as in an event list.
std::vector<PlacedSyllable> Beats(const std::vector<std::string>& texts) {
  static std::vector<std::string> kept;
  kept = texts;
  std::vector<PlacedSyllable> syllables;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    syllables.push_back(PlacedSyllable{kept[i], static_cast<std::int64_t>(i), 2});
  }
  return syllables;
}

TEST(KaraokeLayout, TheSongsOwnLinesAndVerses) {
  // "\n" starts a line, "\r" a verse (a new block); a mark alone waits for
  // its syllable, and none starts a line where the current one is empty.
  EXPECT_EQ(Lay(Beats({"\nTwin", "kle ", "\nlit", "tle ", "\n", "\rHow ", "I"})),
            (Shown{{"1:Twin 5:kle ", "1:lit 4:tle "}, {"1:How  5:I"}}));
}

TEST(KaraokeLayout, ASyllableThatWouldPassColumn79StartsTheNextLine) {
  const std::string seventyFive(75, 'a');
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    bool noHyphen;
    Shown shown;
  } cases[] = {
      {"a word broken between letters",
       {seventyFive, "bcd", "efg"},
       false,
       {{"1:" + seventyFive + " 76:bcd-", "1:efg"}}},
      {"no hyphen when asked",
       {seventyFive, "bcd", "efg"},
       true,
       {{"1:" + seventyFive + " 76:bcd", "1:efg"}}},
      {"no hyphen between words",
       {seventyFive, "bc ", "efg"},
       false,
       {{"1:" + seventyFive + " 76:bc ", "1:efg"}}},
      {"column 79 is the last one",
       {seventyFive, "bcde", "f"},
       false,
       {{"1:" + seventyFive + " 76:bcde", "1:f"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Lay(Beats(c.texts), c.noHyphen), c.shown);
  }
}

TEST(KaraokeLayout, ATextTooWideForAnyLineIsShownWholeInPieces) {
  // Pieces of 78 columns: the 79th is kept for the blank of one ending in ";".
  const std::string wide = std::string(79, 'x') + "yz";
  EXPECT_EQ(Lay(Beats({"a ", wide, "b"})),
            (Shown{{"1:a ", "1:" + std::string(78, 'x'), "1:xyz 4:b"}}));
}

TEST(KaraokeLayout, ATextEndingInASemicolonTakesAColumnForItsBlank) {
  // The script writes "la; ;" (a line ending in ";" would join the next),
  // and the player shows the blank.
  EXPECT_EQ(Lay(Beats({"la;", "mi"})), (Shown{{"1:la; 5:mi"}}));
  const std::string seventySix = std::string(75, 'a') + " ";
  EXPECT_EQ(Lay(Beats({seventySix, "la;", "mi"})), (Shown{{"1:" + seventySix, "1:la; 5:mi"}}));
}

TEST(KaraokeLayout, NoBlockEndsOnTheStepTheNextStarts) {
  // Lines 6 and 7 start on the same step: the seventh line's block starts
  // with the sixth, so the first block's last syllable is sung a step
  // before its area is cleared.
  EXPECT_EQ(Lay({{"1", 0, 2},
                 {"\n2", 2, 2},
                 {"\n3", 4, 2},
                 {"\n4", 6, 2},
                 {"\n5", 8, 2},
                 {"\n6a ", 10, 2},
                 {"6b", 12, 2},
                 {"\n7", 12, 2},
                 {"\n8", 14, 2}}),
            (Shown{{"1:1", "1:2", "1:3", "1:4", "1:5"}, {"1:6a  4:6b", "1:7", "1:8"}}));
}

TEST(KaraokeLayout, ColumnsCountDisplayCellsOfTheSongsCharacterSet) {
  // "あ" is three bytes of UTF-8 and two columns; 39 of them fill 78.
  std::string kana;
  for (int i = 0; i < 39; ++i) kana += "\xE3\x81\x82";
  EXPECT_EQ(Lay(Beats({kana, "\xE3\x81\x82", "b"}), false, Encoding::kUtf8),
            (Shown{{"1:" + kana, "1:\xE3\x81\x82 3:b"}}));
}

TEST(KaraokeLayout, ALinePastTheBlocksLinesStartsTheNextBlock) {
  const std::vector<PlacedSyllable> lines = Beats({"1", "\n2", "\n3", "\n4", "\n5", "\n6", "\n7"});
  EXPECT_EQ(Lay(lines), (Shown{{"1:1", "1:2", "1:3", "1:4", "1:5", "1:6"}, {"1:7"}}));
  EXPECT_EQ(Lay(lines, false, Encoding::kCp1252, 5),
            (Shown{{"1:1", "1:2", "1:3", "1:4", "1:5"}, {"1:6", "1:7"}}));
}

TEST(KaraokeLayout, ABriefBlockTakesInTheNextOnlyWithinTheBlocksLines) {
  // Three lines sung in under two beats, then three more: six lines fit in
  // one block of six, not in one of five.
  const std::vector<PlacedSyllable> syllables = {{"a", 0, 2},   {"\nb", 0, 2}, {"\nc", 1, 2},
                                                 {"\rd", 1, 2}, {"\ne", 2, 2}, {"\nf", 4, 2}};
  EXPECT_EQ(Lay(syllables), (Shown{{"1:a", "1:b", "1:c", "1:d", "1:e", "1:f"}}));
  EXPECT_EQ(Lay(syllables, false, Encoding::kCp1252, 5),
            (Shown{{"1:a", "1:b", "1:c"}, {"1:d", "1:e", "1:f"}}));
}

TEST(KaraokeLayout, ABlockSungBrieflyTakesInTheNextWhereItsLinesFit) {
  struct Case {
    const char* what;
    std::vector<PlacedSyllable> syllables;
    Shown shown;
  } cases[] = {
      {"two beats or more: blocks of their own",
       {{"a", 0, 2}, {"\rb", 2, 2}, {"\rc", 4, 2}},
       {{"1:a"}, {"1:b"}, {"1:c"}}},
      {"under two beats: merged",
       {{"a", 0, 2}, {"\rb", 1, 2}, {"\rc", 4, 2}},
       {{"1:a", "1:b"}, {"1:c"}}},
      {"the next starting on the step the block ends: merged",
       {{"a", 0, 2}, {"b", 5, 2}, {"\rc", 5, 2}},
       {{"1:a 2:b", "1:c"}}},
      {"lines that do not fit: kept apart",
       {{"a", 0, 2},
        {"\rb", 1, 2},
        {"\nc", 1, 2},
        {"\nd", 1, 2},
        {"\ne", 1, 2},
        {"\nf", 1, 2},
        {"\ng", 1, 2}},
       {{"1:a"}, {"1:b", "1:c", "1:d", "1:e", "1:f", "1:g"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Lay(c.syllables), c.shown);
  }
}

TEST(CutAtColumns, CutsBetweenCharactersAndNotBeforeACommand) {
  EXPECT_EQ(CutAtColumns(Encoding::kUtf8, "\xE3\x81\x82\xE3\x81\x84", 3), 3u);
  EXPECT_EQ(CutAtColumns(Encoding::kShiftJis, "\x82\xA0\x82\xA2", 3), 2u);
  EXPECT_EQ(CutAtColumns(Encoding::kCp1252, "abc@d", 3), 2u);
  EXPECT_EQ(CutAtColumns(Encoding::kCp1252, "abcd", 0), 1u);
}

TEST(KaraokeScreens, EachKeepsBlankRowsBetweenItsPartsAndThePlayersNineRows) {
  // The screen of a title of one row (or none) is the one every script with
  // such a title has always had.
  for (const int rows : {0, 1}) {
    const KaraokeScreen& screen = kKaraokeScreens[static_cast<std::size_t>(rows)];
    EXPECT_EQ(screen.areaTop, (std::array<std::int64_t, 2>{3, 10}));
    EXPECT_EQ(screen.blockLines, 6);
    EXPECT_EQ(screen.parkRow, 17);
  }
  for (std::int32_t rows = 0; rows <= kMostTitleRows; ++rows) {
    SCOPED_TRACE(rows);
    const KaraokeScreen& screen = kKaraokeScreens[static_cast<std::size_t>(rows)];
    EXPECT_EQ(screen.titleRows, rows);
    EXPECT_EQ(screen.areaTop[0], std::max(rows, 1) + 2);
    EXPECT_EQ(screen.areaTop[1], screen.areaTop[0] + screen.blockLines + 1);
    EXPECT_LE(screen.areaTop[1] + screen.blockLines, screen.parkRow - 1);
    EXPECT_GE(screen.blockLines, 5);
    EXPECT_EQ(screen.parkRow, 17);
  }
}

// A kanji with its reading, as an XF file's syllable holds them.
std::string R(const std::string& kanji, const std::string& reading) {
  return std::string(1, kReadingBase) + kanji + kReadingText + reading + kReadingEnd;
}

TEST(KaraokeLayout, AReadingStandsCentredOnTheRowAboveItsKanji) {
  // UTF-8: every kana and kanji takes two columns.
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    Shown shown;
  } cases[] = {
      {"as wide as its kanji", {"\nの", R("見", "み")}, {{"3:み", "1:の 3:見"}}},
      {"narrower than its kanji: centred", {R("空海", "く")}, {{"2:く", "1:空海"}}},
      {"wider by a kana: a column out on each side",
       {"やよいの", R("空", "そら"), "は"},
       {{"8:そら", "1:やよいの 9:空 11:は"}}},
      {"a column wider: one to the left", {"あ", R("空", "abc")}, {{"2:abc", "1:あ 3:空"}}},
      {"a column narrower: from its kanji's column", {"あ", R("空", "a")}, {{"3:a", "1:あ 3:空"}}},
      {"at the line's start, wider: the line moves right",
       {R("匂", "にお"), "い"},
       {{"1:にお", "2:匂 4:い"}}},
      {"two readings that would touch: spaced out",
       {R("霞", "かすみ"), R("春", "はる"), R("山", "やま")},
       {{"1:かすみ 8:はる 13:やま", "3:霞 9:春 14:山"}}},
      {"several in one syllable",
       {"お" + R("花", "はな") + "見" + R("山", "やま")},
       {{"2:はな 7:やま", "1:お 3:花 5:見 8:山"}}},
      {"a line of only kana takes one row", {"さ", "く", "ら"}, {{"1:さ 3:く 5:ら"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Lay(Beats(c.texts), false, Encoding::kUtf8), c.shown);
  }
}

TEST(KaraokeLayout, AReadingThatWouldPassColumn79TakesItsKanjiToTheNextLine) {
  // 38 kana fill columns 1-76; the kanji would fit in 77-78, its reading of
  // three kana (75-80) would not.
  std::string kana;
  for (int i = 0; i < 38; ++i) kana += "あ";
  EXPECT_EQ(Lay(Beats({kana, R("空", "おおぞ")}), false, Encoding::kUtf8),
            (Shown{{"1:" + kana, "1:おおぞ", "3:空"}}));
}

TEST(KaraokeLayout, ALineWithReadingsTakesTwoRowsOfItsBlock) {
  // Blocks of four rows: two lines of kana and one with a reading fill one.
  EXPECT_EQ(
      Lay(Beats({"あ", "\nい", "\n" + R("空", "そ"), "\nう", "\nえ"}), false, Encoding::kUtf8, 4),
      (Shown{{"1:あ", "1:い", "1:そ", "1:空"}, {"1:う", "1:え"}}));
}

TEST(KaraokeLayout, ACountInStartsABlockThatNoBriefBlockTakesIn) {
  // "c" would go on b's line, and the brief block of "a b" would take the
  // next one in: c's count-in starts a block of its own all the same.
  std::vector<PlacedSyllable> syllables = {
      {"a", 0, 8}, {"b", 1, 8}, {"c", 5, 8, 4, 1}, {"d", 6, 8}};
  EXPECT_EQ(Lay(syllables), (Shown{{"1:a 2:b"}, {"4 marks", "1:c 2:d"}}));
}

}  // namespace
}  // namespace lyraskein
