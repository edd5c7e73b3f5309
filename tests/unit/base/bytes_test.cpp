#include "base/bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/numbers.h"
#include "base/stop.h"
#include "reading_helpers.h"

namespace lyraskein {
namespace {
TEST(SplitField, CutsOneFieldAndItsTab) {
  std::string_view line = "a\tbb\t\tc";
  EXPECT_EQ(SplitField(line), "a");
  EXPECT_EQ(SplitField(line), "bb");
  EXPECT_EQ(SplitField(line), "");
  EXPECT_EQ(SplitField(line), "c");
  EXPECT_EQ(line, "");
  EXPECT_EQ(SplitField(line), "");  // missing fields read as empty
}

TEST(Slice, CountsFromOneAndClipsToTheText) {
  EXPECT_EQ(Slice("00012:03:000", 1, 5), "00012");
  EXPECT_EQ(Slice("00012:03:000", 7, 2), "03");
  EXPECT_EQ(Slice("00012:3", 7, 2), "3");
  EXPECT_EQ(Slice("0001", 7, 2), "");
}

TEST(AppendDecimal, WritesPlainDecimal) {
  std::string out;
  for (std::int64_t v : {0LL, 7LL, -1LL, 24LL, 2147483647LL, -9223372036854775807LL - 1}) {
    AppendDecimal(out, v);
    out += ',';
  }
  EXPECT_EQ(out, "0,7,-1,24,2147483647,-9223372036854775808,");
}

TEST(CopyBytes, CopiesEverySizeExactlyAndNothingBeyond) {
  const std::string source = "0123456789abcdefghijklmnopqrstuvwxyz!#$%&";
  for (std::size_t size = 0; size <= 40; ++size) {
    std::string target(48, '.');
    CopyBytes(target.data() + 3, source.data() + 1, size);
    EXPECT_EQ(target, "..." + source.substr(1, size) + std::string(45 - size, '.'))
        << size << " bytes";
  }
}

TEST(LineOf, CountsEveryKindOfLineEndAndOnlyPointsInsideTheInput) {
  const std::string input = "a\r\nb\nc\rd\r\n\ne";
  const struct {
    std::size_t at;
    std::int64_t line;
  } cases[] = {{0, 1}, {1, 1}, {3, 2}, {5, 3}, {7, 4}, {10, 5}, {11, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(LineOf(input, static_cast<std::int64_t>(c.at)), c.line);
  }
  EXPECT_EQ(LineOf(input, kNoOffset), 0);
  EXPECT_EQ(LineOf(input, static_cast<std::int64_t>(input.size())), 0);
  EXPECT_EQ(LineOf(input, std::int64_t{1} << 40), 0);
}

}  // namespace
}  // namespace lyraskein
