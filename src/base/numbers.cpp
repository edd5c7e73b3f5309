#include "base/numbers.h"

#include <limits>

namespace lyraskein {

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

}  // namespace

bool TryParseInteger(std::string_view text, std::int32_t& value) {
  if (TryParsePlainDigits(text, value)) return true;  // the usual case, three times a lyric line
  if (text.size() > 255) return false;
  // A plain loop, not find: the texts are a few bytes long.
  std::size_t nul = 0;
  while (nul < text.size() && text[nul] != '\0') ++nul;
  text = text.substr(0, nul);

  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  std::string_view rest = text.substr(i);
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    i += 2;
  } else if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
    base = 16;
    ++i;
  } else if (!rest.empty() && rest[0] == '%') {
    base = 2;
    ++i;
  } else if (!rest.empty() && rest[0] == '&') {
    base = 8;
    ++i;
  }
  if (i == text.size()) return false;

  // Decimal: the magnitude may reach 2^31 for a negative number.
  // Prefixed: up to FFFFFFFF, taken as a 32-bit two's-complement number.
  const std::uint64_t limit =
      base == 10 ? (negative ? 2147483648ULL : 2147483647ULL) : 0xFFFFFFFFULL;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i]);
    if (digit >= base) return false;
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return false;
  }
  std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  value = static_cast<std::int32_t>(bits);
  return true;
}

bool TryParseDecimalDigits(std::string_view text, std::size_t maxDigits, std::uint64_t& value) {
  if (text.empty() || text.size() > maxDigits) return false;
  std::uint64_t result = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<std::uint64_t>(c - '0');
  }
  value = result;
  return true;
}

std::int32_t ParseIntegerFallback(std::string_view text, std::int64_t offset) {
  std::int32_t value = 0;
  if (!TryParseInteger(text, value)) {
    // append, not +: g++ 12 at -O3 takes "\"" + std::string(...) for an
    // overlapping copy (-Wrestrict) and the Release build fails.
    UnexpectedFailure(Failure::kInvalidNumber,
                      std::string("\"").append(text).append("\" is an invalid integer"), offset);
  }
  return value;
}

void AppendDecimal(std::string& out, std::int64_t value) {
  char digits[24];
  char* end = digits + sizeof digits;
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char* p = DigitsBefore(end, magnitude);
  if (value < 0) *--p = '-';
  out.append(p, end);
}

std::string TwoDigits(std::uint64_t n) {
  std::string digits = std::to_string(n);
  if (digits.size() < 2) digits.insert(digits.begin(), '0');
  return digits;
}

}  // namespace lyraskein
