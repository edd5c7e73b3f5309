// Reading UTF-8, for the words' character set and for Windows file names.
#pragma once

#include <cstddef>
#include <string_view>

namespace lyraskein {

// One character of UTF-8 text: its code point and its length in bytes.
struct Utf8Character {
  char32_t codePoint = 0;
  std::size_t length = 0;  // 0: no well-formed character
};

// The character that starts at byte `at` of `text`; length 0 for a stray or
// cut-short sequence, an overlong form, a value past U+10FFFF and, unless
// `surrogatesAllowed` (WTF-8, as file names carry them), a surrogate.
// REQUIRES: at < text.size().
Utf8Character DecodeUtf8(std::string_view text, std::size_t at, bool surrogatesAllowed = false);

}  // namespace lyraskein
