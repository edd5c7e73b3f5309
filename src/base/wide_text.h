// File names between the system's UTF-16 and the program's byte strings, for
// the Windows layer. The program carries a name as WTF-8: UTF-8 that may also
// hold a lone surrogate, which Windows allows in a name, so that every name
// the system hands over comes back to it unchanged. The conversion's text
// (lyrics, the script) never passes through here: it stays bytes.
#pragma once

#include <string>
#include <string_view>

namespace lyraskein {

// The WTF-8 bytes of `wide`; total, never fails.
std::string NarrowFromUtf16(std::u16string_view wide);

// The UTF-16 of WTF-8 `narrow`. A byte that starts no valid sequence (an
// overlong form, a cut-off sequence, a value past U+10FFFF, a surrogate pair
// spelt as two surrogates) becomes U+FFFD, which names no file one could mean.
std::u16string Utf16FromNarrow(std::string_view narrow);

}  // namespace lyraskein
