// A converter between the character sets a song's words may come in: the
// system's, or the program's own into ASCII. Nothing in it is about lyrics or
// scripts, so the system layer can offer it without the conversion.
#pragma once

#include <string>
#include <string_view>

#include "base/encoding.h"

namespace lyraskein {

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
