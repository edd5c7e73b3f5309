// A song's own texts (titles, track names) as the console shows them.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "base/encoding.h"
#include "base/text_converter.h"
#include "system/platform.h"

namespace lyraskein {

class TerminalText {
 public:
  // For a console that shows `console` (Encoding::kUtf8 or
  // Encoding::kShiftJis), by `platform`'s converters, which it opens as a
  // set first needs one. `platform` must outlive it.
  TerminalText(Encoding console, Platform& platform) : console_(console), platform_(platform) {}

  // `text`, whose bytes are in `set`, in the console's set, a character at
  // a time. A byte that starts no character of `set`, a character the
  // console's set lacks (or that no converter reaches) and a control
  // character are each shown as \xHH, byte by byte: nothing a terminal would
  // garble or act on.
  std::string Shown(std::string_view text, Encoding set);

 private:
  TextConverter* ConverterFrom(Encoding set);

  Encoding console_;
  Platform& platform_;
  static constexpr std::size_t kSets = static_cast<std::size_t>(Encoding::kAscii) + 1;
  std::array<std::unique_ptr<TextConverter>, kSets> converters_;
  std::array<bool, kSets> opened_{};
};

}  // namespace lyraskein
