#include "base/wide_text.h"

#include <cstdint>

#include "base/utf8.h"

namespace lyraskein {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendNarrow(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out += static_cast<char16_t>(code);
  } else {
    out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
  }
}

// The code point of the sequence at `at`, moving `at` past it; U+FFFD and
// one byte on for anything that is no well-formed WTF-8 sequence.
char32_t DecodeOne(std::string_view text, std::size_t& at) {
  const Utf8Character character = DecodeUtf8(text, at, /*surrogatesAllowed=*/true);
  if (character.length == 0) {
    ++at;
    return kReplacement;
  }
  at += character.length;
  return character.codePoint;
}

}  // namespace

std::string NarrowFromUtf16(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t unit = wide[i];
    if (IsHighSurrogate(unit) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    }
    AppendNarrow(out, unit);
  }
  return out;
}

std::u16string Utf16FromNarrow(std::string_view narrow) {
  std::u16string out;
  out.reserve(narrow.size());
  bool afterHigh = false;  // the last unit out was a lone high surrogate
  for (std::size_t at = 0; at < narrow.size();) {
    char32_t code = DecodeOne(narrow, at);
    // A pair spelt as two surrogates is not WTF-8: joined, it would name
    // another file than the one NarrowFromUtf16 was given.
    if (afterHigh && IsLowSurrogate(code)) code = kReplacement;
    afterHigh = IsHighSurrogate(code);
    AppendUtf16(out, code);
  }
  return out;
}

}  // namespace lyraskein
