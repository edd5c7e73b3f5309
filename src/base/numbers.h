// The numbers of positions and time signatures, read and written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/stop.h"

namespace lyraskein {

// Decimal conversion of measure, beat, numerator and denominator texts:
// leading blanks and TABs, an optional sign, an optional base prefix
// ("$", "x", "X", "0x", "0X" hexadecimal, "%" binary, "&" octal) and at least
// one digit; a NUL byte ends the number. Decimal values must fit in int32;
// prefixed values may go up to FFFFFFFF and are read as two's complement.
// Returns false for anything else (and for texts over 255 bytes).
bool TryParseInteger(std::string_view text, std::int32_t& value);

// The usual number text, as a sequencer writes positions: one to nine
// decimal digits and nothing else. False for anything else.
inline bool TryParsePlainDigits(std::string_view text, std::int32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  std::int32_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  value = result;
  return true;
}

// One to `maxDigits` decimal digits and nothing else (no sign, no blank), as
// the vocal sequences write ticks, lengths and note numbers. False for
// anything else. REQUIRES: maxDigits <= 19, so that the value fits.
bool TryParseDecimalDigits(std::string_view text, std::size_t maxDigits, std::uint64_t& value);

// ParseInteger for any text, by the whole rules above.
std::int32_t ParseIntegerFallback(std::string_view text, std::int64_t offset);

// TryParseInteger, with a rejected text ending the run as an unexpected
// failure that quotes it and points at `offset`, where the input holds it
// (kNoOffset for a text of the program's own). Inline for plain digits: the
// reader and the table convert three numbers on every lyric line.
inline std::int32_t ParseInteger(std::string_view text, std::int64_t offset = kNoOffset) {
  std::int32_t value = 0;
  return TryParsePlainDigits(text, value) ? value : ParseIntegerFallback(text, offset);
}

// Writes the decimal digits of `magnitude` so that they end just before
// `end`, and returns where they start (no printf: this runs once per output line).
inline char* DigitsBefore(char* end, std::uint64_t magnitude) {
  do {
    *--end = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  return end;
}

// Appends `value` in plain decimal.
void AppendDecimal(std::string& out, std::int64_t value);

// `n` in decimal, at least two digits: a clock's minutes, seconds or
// hundredths ("07").
std::string TwoDigits(std::uint64_t n);

}  // namespace lyraskein
