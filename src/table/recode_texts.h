// The table's words in another character set, for a player that shows
// that set.
#pragma once

#include <cstddef>

#include "base/encoding.h"
#include "base/text_arena.h"
#include "base/text_converter.h"
#include "table/measure_table.h"

namespace lyraskein {

// Turns every text of the table, from `from`, into what `converter` makes of
// it: the new bytes live in `arena`, which must live as long as the table. A
// character the target can't hold, or a byte that is no character of
// `from`, becomes "?". Returns how many were replaced.
std::size_t RecodeTexts(MeasureTable& table, Encoding from, TextConverter& converter,
                        TextArena& arena);

}  // namespace lyraskein
