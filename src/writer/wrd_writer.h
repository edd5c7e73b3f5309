// Writing the WRD script: a position line and a text line for every beat,
// line breaks by the width reserve, hyphens, scrolling and mode lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/encoding.h"
#include "base/script_sink.h"
#include "table/measure_table.h"
#include "writer/beats.h"

namespace lyraskein {

// The greatest width of beat 1 over measures 1 to the count, in columns of
// the screen as its texts show in `encoding`.
std::int64_t ComputeMaxLyricWidth(const MeasureTable& table, Encoding encoding);

// Writes the whole script for `table` into `sink`. Columns, cuts and the
// letters of the hyphen rule read the texts as `encoding`, the character set
// the script is in.
void WriteWrdScript(const MeasureTable& table, std::int64_t maxLyricWidth, bool noHyphen,
                    Encoding encoding, ScriptSink& sink);

}  // namespace lyraskein
