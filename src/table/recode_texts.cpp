#include "table/recode_texts.h"

#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/encodings.h"

namespace lyraskein {

std::size_t RecodeTexts(MeasureTable& table, Encoding from, TextConverter& converter,
                        TextArena& arena) {
  std::size_t replaced = 0;
  std::string recoded;
  const auto recode = [&](std::string_view text) -> std::string_view {
    // Every set here writes ASCII as ASCII.
    if (IsAscii(text)) return text;
    recoded.clear();
    replaced += RecodeText(text, from, converter, recoded);
    return arena.Copy(recoded);
  };
  table.MeasureData.RecodeTexts(recode);
  // The syllables hold the same characters again: counted once, above.
  const std::size_t replacedInTexts = replaced;
  for (std::size_t i = 0; i < table.syllables.size(); ++i) {
    TimedSyllable& syllable = table.syllables[i];
    const std::string_view text = recode(syllable.Text());
    syllable.data = text.data();
    syllable.size = static_cast<std::uint32_t>(text.size());
  }
  return replacedInTexts;
}

}  // namespace lyraskein
