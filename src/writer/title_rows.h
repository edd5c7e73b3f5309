// A song's title as the karaoke display shows it, in rows above the words.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/encoding.h"

namespace lyraskein {

// A longer title keeps its first three rows: a fourth would leave each area
// four lines, too few for most songs' verses.
inline constexpr std::int32_t kMostTitleRows = 3;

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

}  // namespace lyraskein
