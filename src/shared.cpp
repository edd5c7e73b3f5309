#include "shared.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace lyraskein {

void FatalStop(Fatal which, std::string detail) {
  throw RunStop{RunStop::Kind::kFatal, which, {}, std::move(detail), {}};
}

void UnexpectedFailure(std::string failureKind, std::string message, std::string_view offending) {
  throw RunStop{RunStop::Kind::kUnexpected, Fatal::kUsage, std::move(failureKind),
                std::move(message), offending};
}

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

std::int32_t ParseAnyInteger(std::string_view text) {
  std::int32_t value = 0;
  if (!TryParseInteger(text, value)) {
    // append, not +: g++ 12 at -O3 takes "\"" + std::string(...) for an
    // overlapping copy (-Wrestrict) and the Release build fails.
    UnexpectedFailure("invalid number",
                      std::string("\"").append(text).append("\" is an invalid integer"), text);
  }
  return value;
}

void AppendDecimal(std::string& out, std::int64_t value) {
  char digits[24];
  char* end = digits + sizeof digits;
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  char* p = DigitsBefore(end, magnitude);
  if (value < 0) *--p = '-';
  out.append(p, end);
}

Utf8Character DecodeUtf8(std::string_view text, std::size_t at, bool surrogatesAllowed) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t codePoint = 0;
  char32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, lowest = 0x10000;
  } else {
    return {};
  }
  if (text.size() - at < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {};
    codePoint = codePoint << 6 | (byte(at + i) & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (codePoint < lowest || (surrogate && !surrogatesAllowed) || codePoint > 0x10FFFF) return {};
  return {codePoint, length};
}

char* TextArena::AllocateFallback(std::size_t size) {
  const std::size_t blockSize = std::max(blockSize_, size);
  blocks_.emplace_back(blockSize);
  next_ = blocks_.back().data() + size;
  end_ = blocks_.back().data() + blockSize;
  return blocks_.back().data();
}


}  // namespace lyraskein
