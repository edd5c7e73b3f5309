#include "table/recode_texts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ascii_forms.h"
#include "reading_helpers.h"

namespace lyraskein {
namespace {

// Latin-1 to UTF-8, except ÿ (FF), which this target "can't hold".
class LatinToUtf8 : public TextConverter {
 public:
  bool Convert(std::string_view text, std::string& out) override {
    if (text.find('\xFF') != std::string_view::npos) return false;
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        out += c;
      } else {
        out += static_cast<char>(0xC0 | byte >> 6);
        out += static_cast<char>(0x80 | (byte & 0x3F));
      }
    }
    return true;
  }
};

TEST(RecodeTexts, ReplacesOnlyTheCharactersTheTargetCannotHold) {
  MeasureTable table = TableOf({"caf\xE9", "\xFFt\xE9\xFF", "plain", "\n\xE0"});
  LatinToUtf8 converter;
  TextArena arena;
  EXPECT_EQ(RecodeTexts(table, Encoding::kLatin1, converter, arena), 2u);
  const BlockArray<BeatText>& texts = table.MeasureData.Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].Text(), "caf\xC3\xA9");
  EXPECT_EQ(texts[1].Text(), "?t\xC3\xA9?");
  EXPECT_EQ(texts[2].Text(), "plain");
  EXPECT_EQ(texts[3].Text(), "\n\xC3\xA0");  // a line mark passes as it is
}

TEST(RecodeTexts, AnAsciiScriptCountsEveryCharacterWithoutAForm) {
  MeasureTable table =
      TableOf({"Ma\xC3\xB1"
               "ana",
               "\xE3\x81\x95\xE3\x81\x8F", "\xE2\x80\x9Chi\xE2\x80\x9D"});
  const std::unique_ptr<TextConverter> converter = OpenAsciiConverter(Encoding::kUtf8);
  TextArena arena;
  EXPECT_EQ(RecodeTexts(table, Encoding::kUtf8, *converter, arena), 2u);
  const BlockArray<BeatText>& texts = table.MeasureData.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].Text(), "Manana");
  EXPECT_EQ(texts[1].Text(), "??");
  EXPECT_EQ(texts[2].Text(), "\"hi\"");
}

}  // namespace
}  // namespace lyraskein
