// The character sets a song's words may come in, and the system's converter
// between them. Nothing in it is about lyrics or scripts, so the system layer
// can offer it without the conversion.
#pragma once

#include <string>
#include <string_view>

namespace lyraskein {

// Every one of them writes ASCII as ASCII, so the script's commands and the
// line marks inside texts read the same in all.
enum class Encoding {
  kShiftJis,  // as Windows has it (code page 932): 5C is a backslash
  kUtf8,
  kCp1252,
  kLatin1,
};

class TextConverter {
 public:
  TextConverter() = default;
  TextConverter(const TextConverter&) = delete;
  TextConverter& operator=(const TextConverter&) = delete;
  virtual ~TextConverter() = default;
  // Appends `text` converted to `out` and returns true; returns false and
  // appends nothing when any of it is not a character of the source, or has
  // none in the target.
  virtual bool Convert(std::string_view text, std::string& out) = 0;
};

}  // namespace lyraskein
