/*
 * Checks how a title is split into rows of at most 79 columns, first with single-byte text and
 * then with Shift_JIS and UTF-8. Both tests run a table of titles through Rows, which collects
 * what TitleRows yields, and compare the whole list, so a missing, extra or misplaced row fails
 * the case.
 */
#include "writer/title_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace lyraskein {
namespace {

std::vector<std::string> Rows(Encoding encoding, std::string_view title) {
  std::vector<std::string> rows;
  // Each view is copied into a string, so the result owns its text and compares directly with the
  // expected vector.
  for (const std::string_view row : TitleRows(encoding, title)) rows.emplace_back(row);
  return rows;
}

std::string Times(int count, std::string_view text) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

TEST(TitleRows, BreaksAtBlanksWithinSeventyNineColumns) {
  const std::string x79(79, 'x');
  // With one blank and "bcdefgh;" this makes 79 columns, but the blank owed to the final ";" would
  // be the 80th, so that word moves to the next row.
  const std::string a70(70, 'a');
  // 39 + 1 + 38 = 78 columns; the case adds a blank at the end to reach exactly 79.
  const std::string a39b38 = std::string(39, 'a') + " " + std::string(38, 'b');
  struct Case {
    const char* what;
    std::string title;
    // An empty title expects an empty list, not one empty row.
    std::vector<std::string> rows;
  } cases[] = {
      {"none", "", {}},
      {"short", "Twinkle", {"Twinkle"}},
      {"exactly 79 columns: one row as it is, blanks and all", a39b38 + " ", {a39b38 + " "}},
      {"longer: at the last blank that fits, the blanks at the break dropped",
       "Negra Sombra - Music: Xoan Montes (1840-1899) - Lyrics: Rosalia de Castro   (1837-1885)",
       {"Negra Sombra - Music: Xoan Montes (1840-1899) - Lyrics: Rosalia de Castro",
        "(1837-1885)"}},
      {"a word over 79 columns: on rows of its own, cut only where it must be",
       "Title " + x79 + "yz end",
       {"Title", x79, "yz end"}},
      {"a row ending in ';' keeps a column for the blank written after it",
       a70 + " bcdefgh; more",
       {a70, "bcdefgh; more"}},
      {"no row starts with '@' or '^' (a command): a blank goes first",
       std::string(75, 'a') + " @bc ^de",
       {std::string(75, 'a') + " @bc", " ^de"}},
      {"three rows at most, the words after them dropped", Times(5, a70 + " "), {a70, a70, a70}},
      {"a blank run at the end is no row", x79 + "   ", {x79}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Rows(Encoding::kCp1252, c.title), c.rows);
  }
}

TEST(TitleRows, BreaksJapaneseBetweenCharactersInColumnsOfItsOwnSet) {
  // 39 of these fill 78 columns and a 40th would need 80, so 45 split into 39 and 6.
  const std::string sa = "\x82\xB3";     // さ in Shift_JIS, 2 columns
  // After 39 wide characters this mark would open the second row, so the last of them moves down
  // with it.
  const std::string maru = "\x81\x42";   // 。
  // It would still fit after 38 wide characters, in columns 77 and 78, but would then end the row,
  // so it moves down.
  const std::string kagi = "\x81\x75";   // 「
  // Three bytes but two columns: 36 of them take 72, and the nine letters of "Lyraskein" would
  // reach 81, so the break falls before the word.
  const std::string a = "\xE3\x81\x82";  // あ in UTF-8, 2 columns
  const std::string ideographicSpace = "\xE3\x80\x80";
  struct Case {
    const char* what;
    Encoding encoding;
    std::string title;
    std::vector<std::string> rows;
  } cases[] = {
      {"Shift_JIS without blanks: 39 characters a row",
       Encoding::kShiftJis,
       Times(45, sa),
       {Times(39, sa), Times(6, sa)}},
      {"not before a closing mark",
       Encoding::kShiftJis,
       Times(39, sa) + maru + sa,
       {Times(38, sa), sa + maru + sa}},
      {"not after an opening mark",
       Encoding::kShiftJis,
       Times(38, sa) + kagi + Times(3, sa),
       {Times(38, sa), kagi + Times(3, sa)}},
      {"Shift_JIS with a trail byte like '@': a character, not a command",
       Encoding::kShiftJis,
       Times(39, sa) + "\x83\x40",
       {Times(39, sa), "\x83\x40"}},
      {"UTF-8 at an ideographic space, dropped",
       Encoding::kUtf8,
       Times(35, a) + ideographicSpace + "Lyraskein",
       {Times(35, a), "Lyraskein"}},
      {"UTF-8 between a wide character and a Latin word, not inside it",
       Encoding::kUtf8,
       Times(36, a) + "Lyraskein",
       {Times(36, a), "Lyraskein"}},
      {"UTF-8 multi-byte Latin letters count a column each",
       Encoding::kUtf8,
       Times(40, "\xC3\xA9") + " " + Times(38, "\xC3\xA9"),
       {Times(40, "\xC3\xA9") + " " + Times(38, "\xC3\xA9")}},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, since the titles alone are hard to tell apart.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Rows(c.encoding, c.title), c.rows);
  }
}

}  // namespace
}  // namespace lyraskein
