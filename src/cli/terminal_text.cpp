#include "cli/terminal_text.h"

#include "base/encodings.h"

namespace lyraskein {

namespace {

void AppendEscaped(std::string_view bytes, std::string& shown) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    shown.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xF]);
  }
}

bool IsPrintableAscii(char c) { return c >= 0x20 && c < 0x7F; }

// Whether `character`, in `set`, is one of the controls U+0080 to U+009F,
// which a terminal may act on as it does on ESC: Latin-1 has them as bytes
// 80 to 9F.
bool IsC1Control(std::string_view character, Encoding set) {
  return set == Encoding::kUtf8 && character.size() == 2 && character[0] == '\xC2' &&
         static_cast<unsigned char>(character[1]) < 0xA0;
}

}  // namespace

TextConverter* TerminalText::ConverterFrom(Encoding set) {
  const auto at = static_cast<std::size_t>(set);
  if (!opened_[at]) {
    converters_[at] = platform_.OpenConverter(set, console_);
    opened_[at] = true;
  }
  return converters_[at].get();
}

std::string TerminalText::Shown(std::string_view text, Encoding set) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = CharacterEnd(set, text, at);
    const std::string_view character = text.substr(at, end - at);
    at = end;
    if (character.size() == 1 && IsPrintableAscii(character[0])) {
      shown.append(character);
      continue;
    }
    std::string converted;
    const bool ascii = character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80;
    if (ascii || FindStrayBytes(set, character).count != 0) {
      // A control character, or no character at all.
    } else if (set == console_) {
      converted = character;
    } else if (TextConverter* converter = ConverterFrom(set); converter != nullptr) {
      converter->Convert(character, converted);
    }
    if (converted.empty() || IsC1Control(converted, console_)) {
      AppendEscaped(character, shown);
    } else {
      shown.append(converted);
    }
  }
  return shown;
}

}  // namespace lyraskein
