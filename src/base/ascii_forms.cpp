#include "base/ascii_forms.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <string>

#include "base/utf8.h"

namespace lyraskein {

namespace {

struct AsciiForm {
  char32_t codePoint;
  std::string_view ascii;
};

// By code point: the printable characters of Latin-1 and CP1252, Latin
// Extended-A, the Romanian letters with a comma below, and the spaces,
// dashes, quotes and signs of General Punctuation. Every letter keeps its
// case ("AE" for Æ, "ae" for æ). Left out on purpose: ˆ (02C6, CP1252's
// 88), whose "^" starting a text would make the player read the line as a
// command, as "@" would.
// clang-format off
constexpr AsciiForm kAsciiForms[] = {
    {0x00A0, " "},  // the no-break space
    {0x00A1, "!"}, {0x00A2, "c"}, {0x00A3, "GBP"}, {0x00A4, "$"},  // ¡ ¢ £ ¤
    {0x00A5, "JPY"}, {0x00A6, "|"}, {0x00A7, "S"}, {0x00A8, "\""},  // ¥ ¦ § ¨
    {0x00A9, "(C)"}, {0x00AA, "a"}, {0x00AB, "\""}, {0x00AC, "-"},  // © ª « ¬
    {0x00AD, ""},  // the soft hyphen: the line breaks put their own
    {0x00AE, "(R)"}, {0x00AF, "-"}, {0x00B0, "o"}, {0x00B1, "+/-"},  // ® ¯ ° ±
    {0x00B2, "2"}, {0x00B3, "3"}, {0x00B4, "'"}, {0x00B5, "u"},  // ² ³ ´ µ
    {0x00B6, "P"}, {0x00B7, "."}, {0x00B8, ","}, {0x00B9, "1"},  // ¶ · ¸ ¹
    {0x00BA, "o"}, {0x00BB, "\""}, {0x00BC, "1/4"}, {0x00BD, "1/2"},  // º » ¼ ½
    {0x00BE, "3/4"}, {0x00BF, "?"}, {0x00C0, "A"}, {0x00C1, "A"},  // ¾ ¿ À Á
    {0x00C2, "A"}, {0x00C3, "A"}, {0x00C4, "A"}, {0x00C5, "A"},  // Â Ã Ä Å
    {0x00C6, "AE"}, {0x00C7, "C"}, {0x00C8, "E"}, {0x00C9, "E"},  // Æ Ç È É
    {0x00CA, "E"}, {0x00CB, "E"}, {0x00CC, "I"}, {0x00CD, "I"},  // Ê Ë Ì Í
    {0x00CE, "I"}, {0x00CF, "I"}, {0x00D0, "D"}, {0x00D1, "N"},  // Î Ï Ð Ñ
    {0x00D2, "O"}, {0x00D3, "O"}, {0x00D4, "O"}, {0x00D5, "O"},  // Ò Ó Ô Õ
    {0x00D6, "O"}, {0x00D7, "x"}, {0x00D8, "O"}, {0x00D9, "U"},  // Ö × Ø Ù
    {0x00DA, "U"}, {0x00DB, "U"}, {0x00DC, "U"}, {0x00DD, "Y"},  // Ú Û Ü Ý
    {0x00DE, "TH"}, {0x00DF, "ss"}, {0x00E0, "a"}, {0x00E1, "a"},  // Þ ß à á
    {0x00E2, "a"}, {0x00E3, "a"}, {0x00E4, "a"}, {0x00E5, "a"},  // â ã ä å
    {0x00E6, "ae"}, {0x00E7, "c"}, {0x00E8, "e"}, {0x00E9, "e"},  // æ ç è é
    {0x00EA, "e"}, {0x00EB, "e"}, {0x00EC, "i"}, {0x00ED, "i"},  // ê ë ì í
    {0x00EE, "i"}, {0x00EF, "i"}, {0x00F0, "d"}, {0x00F1, "n"},  // î ï ð ñ
    {0x00F2, "o"}, {0x00F3, "o"}, {0x00F4, "o"}, {0x00F5, "o"},  // ò ó ô õ
    {0x00F6, "o"}, {0x00F7, "/"}, {0x00F8, "o"}, {0x00F9, "u"},  // ö ÷ ø ù
    {0x00FA, "u"}, {0x00FB, "u"}, {0x00FC, "u"}, {0x00FD, "y"},  // ú û ü ý
    {0x00FE, "th"}, {0x00FF, "y"},  // þ ÿ
    {0x0100, "A"}, {0x0101, "a"}, {0x0102, "A"}, {0x0103, "a"},  // Ā ā Ă ă
    {0x0104, "A"}, {0x0105, "a"}, {0x0106, "C"}, {0x0107, "c"},  // Ą ą Ć ć
    {0x0108, "C"}, {0x0109, "c"}, {0x010A, "C"}, {0x010B, "c"},  // Ĉ ĉ Ċ ċ
    {0x010C, "C"}, {0x010D, "c"}, {0x010E, "D"}, {0x010F, "d"},  // Č č Ď ď
    {0x0110, "D"}, {0x0111, "d"}, {0x0112, "E"}, {0x0113, "e"},  // Đ đ Ē ē
    {0x0114, "E"}, {0x0115, "e"}, {0x0116, "E"}, {0x0117, "e"},  // Ĕ ĕ Ė ė
    {0x0118, "E"}, {0x0119, "e"}, {0x011A, "E"}, {0x011B, "e"},  // Ę ę Ě ě
    {0x011C, "G"}, {0x011D, "g"}, {0x011E, "G"}, {0x011F, "g"},  // Ĝ ĝ Ğ ğ
    {0x0120, "G"}, {0x0121, "g"}, {0x0122, "G"}, {0x0123, "g"},  // Ġ ġ Ģ ģ
    {0x0124, "H"}, {0x0125, "h"}, {0x0126, "H"}, {0x0127, "h"},  // Ĥ ĥ Ħ ħ
    {0x0128, "I"}, {0x0129, "i"}, {0x012A, "I"}, {0x012B, "i"},  // Ĩ ĩ Ī ī
    {0x012C, "I"}, {0x012D, "i"}, {0x012E, "I"}, {0x012F, "i"},  // Ĭ ĭ Į į
    {0x0130, "I"}, {0x0131, "i"}, {0x0132, "IJ"}, {0x0133, "ij"},  // İ ı Ĳ ĳ
    {0x0134, "J"}, {0x0135, "j"}, {0x0136, "K"}, {0x0137, "k"},  // Ĵ ĵ Ķ ķ
    {0x0138, "q"}, {0x0139, "L"}, {0x013A, "l"}, {0x013B, "L"},  // ĸ Ĺ ĺ Ļ
    {0x013C, "l"}, {0x013D, "L"}, {0x013E, "l"}, {0x013F, "L"},  // ļ Ľ ľ Ŀ
    {0x0140, "l"}, {0x0141, "L"}, {0x0142, "l"}, {0x0143, "N"},  // ŀ Ł ł Ń
    {0x0144, "n"}, {0x0145, "N"}, {0x0146, "n"}, {0x0147, "N"},  // ń Ņ ņ Ň
    {0x0148, "n"}, {0x0149, "'n"}, {0x014A, "N"}, {0x014B, "n"},  // ň ŉ Ŋ ŋ
    {0x014C, "O"}, {0x014D, "o"}, {0x014E, "O"}, {0x014F, "o"},  // Ō ō Ŏ ŏ
    {0x0150, "O"}, {0x0151, "o"}, {0x0152, "OE"}, {0x0153, "oe"},  // Ő ő Œ œ
    {0x0154, "R"}, {0x0155, "r"}, {0x0156, "R"}, {0x0157, "r"},  // Ŕ ŕ Ŗ ŗ
    {0x0158, "R"}, {0x0159, "r"}, {0x015A, "S"}, {0x015B, "s"},  // Ř ř Ś ś
    {0x015C, "S"}, {0x015D, "s"}, {0x015E, "S"}, {0x015F, "s"},  // Ŝ ŝ Ş ş
    {0x0160, "S"}, {0x0161, "s"}, {0x0162, "T"}, {0x0163, "t"},  // Š š Ţ ţ
    {0x0164, "T"}, {0x0165, "t"}, {0x0166, "T"}, {0x0167, "t"},  // Ť ť Ŧ ŧ
    {0x0168, "U"}, {0x0169, "u"}, {0x016A, "U"}, {0x016B, "u"},  // Ũ ũ Ū ū
    {0x016C, "U"}, {0x016D, "u"}, {0x016E, "U"}, {0x016F, "u"},  // Ŭ ŭ Ů ů
    {0x0170, "U"}, {0x0171, "u"}, {0x0172, "U"}, {0x0173, "u"},  // Ű ű Ų ų
    {0x0174, "W"}, {0x0175, "w"}, {0x0176, "Y"}, {0x0177, "y"},  // Ŵ ŵ Ŷ ŷ
    {0x0178, "Y"}, {0x0179, "Z"}, {0x017A, "z"}, {0x017B, "Z"},  // Ÿ Ź ź Ż
    {0x017C, "z"}, {0x017D, "Z"}, {0x017E, "z"}, {0x017F, "s"},  // ż Ž ž ſ
    {0x0192, "f"},  // ƒ
    {0x0218, "S"}, {0x0219, "s"}, {0x021A, "T"}, {0x021B, "t"},  // Ș ș Ț ț
    {0x02BC, "'"}, {0x02DC, "~"},  // ʼ ˜
    {0x2000, " "}, {0x2001, " "}, {0x2002, " "}, {0x2003, " "},  // spaces of
    {0x2004, " "}, {0x2005, " "}, {0x2006, " "}, {0x2007, " "},  // every width
    {0x2008, " "}, {0x2009, " "}, {0x200A, " "},
    {0x200B, ""}, {0x200C, ""}, {0x200D, ""}, {0x200E, ""},  // zero-width marks:
    {0x200F, ""},                                            // they show nothing
    {0x2010, "-"}, {0x2011, "-"}, {0x2012, "-"}, {0x2013, "-"},  // ‐ ‑ ‒ –
    {0x2014, "-"}, {0x2015, "-"}, {0x2018, "'"}, {0x2019, "'"},  // — ― ‘ ’
    {0x201A, "'"}, {0x201B, "'"}, {0x201C, "\""}, {0x201D, "\""},  // ‚ ‛ “ ”
    {0x201E, "\""}, {0x201F, "\""},  // „ ‟
    {0x2020, "+"}, {0x2021, "+"}, {0x2022, "*"}, {0x2024, "."},  // † ‡ • ․
    {0x2025, ".."}, {0x2026, "..."}, {0x202F, " "},  // ‥ … and a narrow no-break space
    {0x2030, "%o"}, {0x2032, "'"}, {0x2033, "\""}, {0x2039, "'"},  // ‰ ′ ″ ‹
    {0x203A, "'"}, {0x2044, "/"}, {0x205F, " "}, {0x2060, ""},  // › ⁄, a space, a joiner
    {0x20AC, "EUR"}, {0x2122, "(TM)"}, {0x2212, "-"},  // € ™ −
    {0x3000, " "},  // the ideographic space
    {0xFEFF, ""},   // the byte-order mark
};
// clang-format on

static_assert(std::is_sorted(std::begin(kAsciiForms), std::end(kAsciiForms),
                             [](const AsciiForm& a, const AsciiForm& b) {
                               return a.codePoint < b.codePoint;
                             }));

// Every ASCII character, each a form of one character.
constexpr std::array<char, 128> kAsciiCharacters = [] {
  std::array<char, 128> characters{};
  for (std::size_t i = 0; i < characters.size(); ++i) characters[i] = static_cast<char>(i);
  return characters;
}();

std::string_view AsciiCharacter(char32_t c) { return {&kAsciiCharacters[c], 1}; }

// A character of a song's text as this converter reads it: its code point
// and its length in bytes (0 where the bytes are no character).
struct SourceCharacter {
  char32_t codePoint = 0;
  std::size_t length = 0;
};

// A character of a set that has no code point this converter knows, and
// so no ASCII form.
constexpr char32_t kUnknown = 0xFFFD;

// CP1252's characters where Latin-1 has control codes; 0 where it has none.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

// Shift_JIS's signs that have an ASCII form, by their two bytes (Windows'
// code page 932, as the rest of the program reads Shift_JIS). Its digits
// and Latin letters follow from their places.
struct ShiftJisSign {
  unsigned short code;
  char16_t codePoint;
};
constexpr ShiftJisSign kShiftJisSigns[] = {
    {0x8140, 0x3000}, {0x8143, 0xFF0C}, {0x8144, 0xFF0E}, {0x8146, 0xFF1A},  // space ， ． ：
    {0x8147, 0xFF1B}, {0x8148, 0xFF1F}, {0x8149, 0xFF01}, {0x814C, 0x00B4},  // ； ？ ！ ´
    {0x814D, 0xFF40}, {0x814E, 0x00A8}, {0x814F, 0xFF3E}, {0x8151, 0xFF3F},  // ｀ ¨ ＾ ＿
    {0x815C, 0x2015}, {0x815D, 0x2010}, {0x815E, 0xFF0F}, {0x815F, 0xFF3C},  // ― ‐ ／ ＼
    {0x8160, 0xFF5E}, {0x8162, 0xFF5C}, {0x8163, 0x2026}, {0x8164, 0x2025},  // ～ ｜ … ‥
    {0x8165, 0x2018}, {0x8166, 0x2019}, {0x8167, 0x201C}, {0x8168, 0x201D},  // ‘ ’ “ ”
    {0x8169, 0xFF08}, {0x816A, 0xFF09}, {0x816D, 0xFF3B}, {0x816E, 0xFF3D},  // （ ） ［ ］
    {0x816F, 0xFF5B}, {0x8170, 0xFF5D}, {0x817B, 0xFF0B}, {0x817C, 0xFF0D},  // ｛ ｝ ＋ －
    {0x817D, 0x00B1}, {0x817E, 0x00D7}, {0x8180, 0x00F7}, {0x8181, 0xFF1D},  // ± × ÷ ＝
    {0x8183, 0xFF1C}, {0x8184, 0xFF1E}, {0x818B, 0x00B0}, {0x818C, 0x2032},  // ＜ ＞ ° ′
    {0x818D, 0x2033}, {0x8190, 0xFF04}, {0x8193, 0xFF05}, {0x8194, 0xFF03},  // ″ ＄ ％ ＃
    {0x8195, 0xFF06}, {0x8196, 0xFF0A}, {0x8197, 0xFF20}, {0x8198, 0x00A7},  // ＆ ＊ ＠ §
    {0x81F7, 0x00B6},                                                        // ¶
};

static_assert(std::is_sorted(std::begin(kShiftJisSigns), std::end(kShiftJisSigns),
                             [](const ShiftJisSign& a, const ShiftJisSign& b) {
                               return a.code < b.code;
                             }));

char32_t ShiftJisPair(unsigned code) {
  if (code >= 0x824F && code <= 0x8258) return 0xFF10 + (code - 0x824F);  // ０-９
  if (code >= 0x8260 && code <= 0x8279) return 0xFF21 + (code - 0x8260);  // Ａ-Ｚ
  if (code >= 0x8281 && code <= 0x829A) return 0xFF41 + (code - 0x8281);  // ａ-ｚ
  const ShiftJisSign* end = std::end(kShiftJisSigns);
  const ShiftJisSign* sign =
      std::lower_bound(std::begin(kShiftJisSigns), end, code,
                       [](const ShiftJisSign& s, unsigned c) { return s.code < c; });
  return sign != end && sign->code == code ? sign->codePoint : kUnknown;
}

SourceCharacter ShiftJisCharacter(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead >= 0xA1 && lead <= 0xDF) return {kUnknown, 1};  // half-width katakana
  const bool leadByte = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
  if (!leadByte || at + 1 >= text.size()) return {};
  const unsigned char trail = byte(at + 1);
  if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return {};
  return {ShiftJisPair(static_cast<unsigned>(lead) << 8 | trail), 2};
}

SourceCharacter CharacterAt(Encoding from, std::string_view text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  switch (from) {
    case Encoding::kShiftJis:
      return ShiftJisCharacter(text, at);
    case Encoding::kUtf8: {
      const Utf8Character decoded = DecodeUtf8(text, at);
      return {decoded.codePoint, decoded.length};
    }
    case Encoding::kCp1252:
      if (lead < 0xA0) {
        const char16_t codePoint = kCp1252High[lead - 0x80];
        return codePoint != 0 ? SourceCharacter{codePoint, 1} : SourceCharacter{};
      }
      return {lead, 1};
    case Encoding::kLatin1:
      return {lead, 1};
    case Encoding::kAscii:
      break;
  }
  return {};
}

class AsciiConverter : public TextConverter {
 public:
  explicit AsciiConverter(Encoding from) : from_(from) {}

  bool Convert(std::string_view text, std::string& out) override {
    const std::size_t start = out.size();
    for (std::size_t i = 0; i < text.size();) {
      const SourceCharacter character = CharacterAt(from_, text, i);
      const std::optional<std::string_view> form =
          character.length != 0 ? AsciiFormOf(character.codePoint) : std::nullopt;
      if (!form) {
        out.resize(start);
        return false;
      }
      out.append(*form);
      i += character.length;
    }
    return true;
  }

 private:
  Encoding from_;
};

}  // namespace

std::optional<std::string_view> AsciiFormOf(char32_t codePoint) {
  if (codePoint < 0x80) return AsciiCharacter(codePoint);
  // Combining accents: a letter written as e and ◌́ keeps its e.
  if (codePoint >= 0x0300 && codePoint <= 0x036F) return std::string_view();
  // Full-width forms, as Japanese text writes Latin letters and digits:
  // all but ＠ and ＾, which starting a text would make a command line.
  if (codePoint >= 0xFF01 && codePoint <= 0xFF5E && codePoint != 0xFF20 && codePoint != 0xFF3E) {
    return AsciiCharacter(codePoint - 0xFEE0);
  }
  const AsciiForm* end = std::end(kAsciiForms);
  const AsciiForm* form =
      std::lower_bound(std::begin(kAsciiForms), end, codePoint,
                       [](const AsciiForm& f, char32_t c) { return f.codePoint < c; });
  if (form == end || form->codePoint != codePoint) return std::nullopt;
  return form->ascii;
}

std::unique_ptr<TextConverter> OpenAsciiConverter(Encoding from) {
  return std::make_unique<AsciiConverter>(from);
}

}  // namespace lyraskein
