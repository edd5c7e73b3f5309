#include "base/encodings.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/bytes.h"
#include "base/utf8.h"

namespace lyraskein {

namespace {

struct NamedEncoding {
  std::string_view name;
  Encoding encoding;
};

constexpr std::array<NamedEncoding, 5> kEncodingNames = {{
    {"utf-8", Encoding::kUtf8},
    {"shift_jis", Encoding::kShiftJis},
    {"cp1252", Encoding::kCp1252},
    {"latin1", Encoding::kLatin1},
    {"ascii", Encoding::kAscii},
}};

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// ---- Shift_JIS

bool IsShiftJisLead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
bool IsShiftJisTrail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }
bool IsHalfWidthKatakana(unsigned char c) { return c >= 0xA1 && c <= 0xDF; }

// Kana (hiragana 829F-82F1, katakana 8340-8396) or a level-1 kanji (889F-9872):
// what Japanese words are made of, and what other text read as Shift_JIS
// hardly ever gives throughout.
bool IsJapaneseWordPair(unsigned char lead, unsigned char trail) {
  const unsigned code = lead << 8 | trail;
  return (code >= 0x829F && code <= 0x82F1) || (code >= 0x8340 && code <= 0x8396) ||
         (code >= 0x889F && code <= 0x9872);
}

// ---- UTF-8

// The start of the last character of `text`: back over continuation bytes to
// a lead that decodes to exactly the rest.
std::size_t LastCharacterStart(Encoding encoding, std::string_view text) {
  if (encoding == Encoding::kShiftJis) {
    std::size_t last = 0;
    for (std::size_t i = 0; i < text.size(); i = CharacterEnd(encoding, text, i)) last = i;
    return last;
  }
  if (encoding == Encoding::kUtf8) {
    const std::size_t end = text.size();
    for (std::size_t length = 2; length <= 4 && length <= end; ++length) {
      if (DecodeUtf8(text, end - length).length == length) return end - length;
    }
  }
  return text.size() - 1;
}

struct CodeRange {
  char32_t first;
  char32_t last;
};

bool InRanges(char32_t c, const CodeRange* ranges, std::size_t count) {
  const CodeRange* end = ranges + count;
  const CodeRange* range =
      std::lower_bound(ranges, end, c, [](const CodeRange& r, char32_t v) { return r.last < v; });
  return range != end && range->first <= c;
}

// Characters a terminal draws over the one before them.
constexpr CodeRange kCombining[] = {
    {0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x20D0, 0x20FF}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

// East Asian Wide and Fullwidth: two columns on a terminal.
constexpr CodeRange kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F202}, {0x1F210, 0x1F23B},
    {0x1F240, 0x1F248}, {0x1F250, 0x1F251}, {0x1F260, 0x1F265}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

int CodePointWidth(char32_t c) {
  if (InRanges(c, kCombining, std::size(kCombining))) return 0;
  return InRanges(c, kWide, std::size(kWide)) ? 2 : 1;
}

// Latin letters: Latin-1's own (but × and ÷), Latin Extended-A and -B, and
// Latin Extended Additional (ạ, ế, ỳ...).
bool IsLatinLetter(char32_t c) {
  if (c < 0x80) return IsAsciiLetter(static_cast<unsigned char>(c));
  if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
  return c >= 0x1E00 && c <= 0x1EFF;
}

// The Latin letter a one-byte set holds at `byte`, as a code point (0 for none).
char32_t OneByteLetter(Encoding encoding, unsigned char byte) {
  if (encoding == Encoding::kCp1252) {
    // The letters CP1252 puts where Latin-1 has control codes.
    switch (byte) {
      case 0x8A:
        return 0x160;  // Š
      case 0x8C:
        return 0x152;  // Œ
      case 0x8E:
        return 0x17D;  // Ž
      case 0x9A:
        return 0x161;  // š
      case 0x9C:
        return 0x153;  // œ
      case 0x9E:
        return 0x17E;  // ž
      case 0x9F:
        return 0x178;  // Ÿ
      default:
        break;
    }
  }
  return byte >= 0xC0 || byte < 0x80 ? byte : 0;
}

// Whether the character of `text` from `at` to its end is a Latin letter.
bool IsLetterAt(Encoding encoding, std::string_view text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  switch (encoding) {
    case Encoding::kShiftJis:
      return CharacterEnd(encoding, text, at) == at + 1 && IsAsciiLetter(lead);
    case Encoding::kUtf8: {
      const Utf8Character decoded = DecodeUtf8(text, at);
      return decoded.length != 0 && IsLatinLetter(decoded.codePoint);
    }
    case Encoding::kCp1252:
    case Encoding::kLatin1:
      return IsLatinLetter(OneByteLetter(encoding, lead));
    case Encoding::kAscii:
      return IsAsciiLetter(lead);
  }
  return false;
}

}  // namespace

std::optional<Encoding> EncodingNamed(std::string_view name) {
  const std::string upper = AsciiUpper(name);
  for (const NamedEncoding& named : kEncodingNames) {
    if (upper == AsciiUpper(named.name)) return named.encoding;
  }
  return std::nullopt;
}

std::string_view NameOf(Encoding encoding) {
  for (const NamedEncoding& named : kEncodingNames) {
    if (named.encoding == encoding) return named.name;
  }
  return {};
}

void EncodingGuess::Add(std::string_view text) {
  if (IsAscii(text)) return;
  for (std::size_t i = 0; validUtf8_ && i < text.size();) {
    const std::size_t length = DecodeUtf8(text, i).length;
    validUtf8_ = length != 0;
    multiByte_ = multiByte_ || length > 1;
    i += length;
  }
  for (std::size_t i = 0; fromMidiFile_ && pairsOnly_ && i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80 || IsHalfWidthKatakana(c)) continue;
    const bool pair = IsShiftJisLead(c) && i + 1 < text.size() &&
                      IsShiftJisTrail(static_cast<unsigned char>(text[i + 1]));
    pairsOnly_ = pair;
    if (!pair) break;
    ++i;
    if (IsJapaneseWordPair(c, static_cast<unsigned char>(text[i]))) japaneseWords_ = true;
  }
}

Encoding EncodingGuess::Result() const {
  if (validUtf8_ && multiByte_) return Encoding::kUtf8;
  if (!fromMidiFile_ || (pairsOnly_ && japaneseWords_)) return Encoding::kShiftJis;
  return Encoding::kCp1252;
}

std::size_t CharacterEnd(Encoding encoding, std::string_view text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return at + 1;
  switch (encoding) {
    case Encoding::kShiftJis:
      return at + (IsShiftJisLead(lead) && at + 1 < text.size() ? 2 : 1);
    case Encoding::kUtf8:
      return at + std::max<std::size_t>(1, DecodeUtf8(text, at).length);
    case Encoding::kCp1252:
    case Encoding::kLatin1:
    case Encoding::kAscii:
      break;
  }
  return at + 1;
}

std::int64_t Utf8DisplayWidth(std::string_view text) {
  if (IsAscii(text)) return static_cast<std::int64_t>(text.size());
  std::int64_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Character decoded = DecodeUtf8(text, i);
    // A byte that is no character shows as one replacement sign.
    width += decoded.length != 0 ? CodePointWidth(decoded.codePoint) : 1;
    i += std::max<std::size_t>(1, decoded.length);
  }
  return width;
}

bool StartsWithLetter(Encoding encoding, std::string_view text) {
  return !text.empty() && IsLetterAt(encoding, text, 0);
}

bool EndsWithLetter(Encoding encoding, std::string_view text) {
  return !text.empty() && IsLetterAt(encoding, text, LastCharacterStart(encoding, text));
}

namespace {

// Whether the character of `set` from `at` to `end` (as CharacterEnd
// steps) is one.
bool IsCharacter(Encoding set, std::string_view text, std::size_t at, std::size_t end) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return true;
  switch (set) {
    case Encoding::kUtf8:
      return DecodeUtf8(text, at).length != 0;
    case Encoding::kShiftJis:
      if (end - at == 2) return IsShiftJisTrail(static_cast<unsigned char>(text[at + 1]));
      return byte >= 0xA1 && byte <= 0xDF;  // half-width katakana
    case Encoding::kCp1252:
      return byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D;
    case Encoding::kLatin1:
      return true;
    case Encoding::kAscii:
      break;
  }
  return false;
}

}  // namespace

StrayBytes FindStrayBytes(Encoding set, std::string_view text) {
  StrayBytes strays;
  if (IsAscii(text)) return strays;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = CharacterEnd(set, text, i);
    if (!IsCharacter(set, text, i, end) && strays.count++ == 0) strays.first = i;
    i = end;
  }
  return strays;
}

std::size_t RecodeText(std::string_view text, Encoding from, TextConverter& converter,
                       std::string& out) {
  if (converter.Convert(text, out)) return 0;
  // Character by character, to lose no more than the ones at fault.
  std::size_t replaced = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = CharacterEnd(from, text, i);
    if (!converter.Convert(text.substr(i, end - i), out)) {
      out += '?';
      ++replaced;
    }
    i = end;
  }
  return replaced;
}

}  // namespace lyraskein
