// The words in ASCII (--to=ascii), for the displays that show nothing else
// right: TiMidity++'s X and Windows displays read Shift_JIS, where a Latin-1
// byte swallows the byte after it ("Müller" shows as "Mler") and UTF-8 takes
// a cell a byte. The forms are this program's own table, not the system's
// transliteration, so every system writes the same bytes.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "base/encoding.h"
#include "base/text_converter.h"

namespace lyraskein {

// What the character `codePoint` becomes in ASCII: itself below 80; a Latin
// letter with diacritics its base letter ("e" for é, "L" for Ł); a ligature
// or a letter ASCII lacks its usual spelling ("ss" for ß, "ae" for æ, "th"
// for þ); a typographic sign its plain one ("'" for ’, "\"" for « and “,
// "-" for –, "..." for …, " " for a non-breaking space); an invisible one
// (a soft hyphen, a combining accent) nothing. Nothing either (nullopt)
// for a character without one: kana, kanji, other scripts' letters, symbols.
std::optional<std::string_view> AsciiFormOf(char32_t codePoint);

// A converter from `from` into ASCII by AsciiFormOf. Shift_JIS gives only its
// full-width ASCII forms (Ａ, １, ！) and a few signs: its kana and kanji have
// none. As with the system's converters, a text with a character that has no
// form, or a byte that is no character of `from`, converts to nothing.
std::unique_ptr<TextConverter> OpenAsciiConverter(Encoding from);

}  // namespace lyraskein
