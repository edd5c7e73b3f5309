/*
 * Holds the small text helpers to their exact results at the edges: parsing integers, cutting
 * fields and slices, writing decimals, copying bytes and finding a line's number. Integer parsing
 * is driven by a table of texts, each with its verdict and value, while the others are checked by
 * short direct calls. A rejected integer is tested both as a false result and as a stop that ends
 * the run.
 */
#include "run_stop.h"
#include "shared.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "reading_helpers.h"

namespace lyraskein {
namespace {

struct IntegerCase {
  std::string text;
  bool accepted;
  // Compared for accepted texts; the 0 in a rejected case is a filler.
  std::int32_t value;
};

// GoogleTest finds this by the argument's type and names a failing case by its text instead of its
// raw bytes.
void PrintTo(const IntegerCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class IntegerConversion : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerConversion, AcceptsExactlyTheNumberForms) {
  const IntegerCase& c = GetParam();
  // No case expects 12345, so a call that accepts a text without storing its number fails.
  std::int32_t value = 12345;
  EXPECT_EQ(TryParseInteger(c.text, value), c.accepted) << '"' << c.text << '"';
  if (c.accepted) {
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

// The limits differ by form: 2147483648 is rejected as a decimal, but $80000000 fits in 32 bits
// and gives INT32_MIN. Length counts too, as 255 zeros pass and 256 don't. Texts with a NUL are
// built with their length, since a plain literal would end there, and "\0" stands apart from "1"
// so that the two aren't read as one octal escape.
INSTANTIATE_TEST_SUITE_P(
    Table, IntegerConversion,
    ::testing::Values(
        // positions as the sequencer writes them
        IntegerCase{"00001", true, 1}, IntegerCase{"00012", true, 12}, IntegerCase{"99999", true, 99999},
        IntegerCase{"01", true, 1}, IntegerCase{"0", true, 0},
        // blanks and TABs before, sign
        IntegerCase{"  \t7", true, 7}, IntegerCase{"+5", true, 5}, IntegerCase{"-5", true, -5},
        IntegerCase{"\t-0012", true, -12},
        // base prefixes
        IntegerCase{"$1F", true, 31}, IntegerCase{"x1f", true, 31}, IntegerCase{"X10", true, 16},
        IntegerCase{"0x10", true, 16}, IntegerCase{"0XfF", true, 255}, IntegerCase{"%101", true, 5},
        IntegerCase{"&17", true, 15}, IntegerCase{"-$10", true, -16},
        // int32 range; a prefixed value is a 32-bit two's-complement number
        IntegerCase{"2147483647", true, 2147483647}, IntegerCase{"-2147483648", true, INT32_MIN},
        IntegerCase{"2147483648", false, 0}, IntegerCase{"-2147483649", false, 0},
        IntegerCase{"$FFFFFFFF", true, -1}, IntegerCase{"$80000000", true, INT32_MIN},
        IntegerCase{"$100000000", false, 0},
        IntegerCase{"000000000000000000000000000042", true, 42},
        // a NUL byte ends the number
        IntegerCase{std::string("12\0zz", 5), true, 12}, IntegerCase{std::string("\0" "1", 2), false, 0},
        // rejected
        IntegerCase{"", false, 0}, IntegerCase{"   ", false, 0}, IntegerCase{"+", false, 0},
        IntegerCase{"-", false, 0}, IntegerCase{"$", false, 0}, IntegerCase{"0x", false, 0},
        IntegerCase{"%", false, 0}, IntegerCase{"&", false, 0}, IntegerCase{"3 ", false, 0},
        IntegerCase{"3/4", false, 0}, IntegerCase{"1:", false, 0}, IntegerCase{"- 5", false, 0},
        IntegerCase{"%102", false, 0}, IntegerCase{"&8", false, 0}, IntegerCase{"1A", false, 0},
        IntegerCase{"00x1", false, 0}, IntegerCase{"+-1", false, 0},
        IntegerCase{std::string(255, '0'), true, 0}, IntegerCase{std::string(256, '0'), false, 0}));

TEST(ParseInteger, RejectedTextEndsTheRunQuotingIt) {
  RunStop stop = StopOf([] { ParseInteger("3 "); }, "accepted a trailing blank");
  EXPECT_EQ(stop.kind, RunStop::Kind::kUnexpected);
  EXPECT_EQ(stop.message, "\"3 \" is an invalid integer");
}

// Each call shortens the line, so the order matters. The two TABs side by side enclose the empty
// third field.
TEST(SplitField, CutsOneFieldAndItsTab) {
  std::string_view line = "a\tbb\t\tc";
  EXPECT_EQ(SplitField(line), "a");
  EXPECT_EQ(SplitField(line), "bb");
  EXPECT_EQ(SplitField(line), "");
  EXPECT_EQ(SplitField(line), "c");
  EXPECT_EQ(line, "");
  EXPECT_EQ(SplitField(line), "");  // missing fields read as empty
}

// In "00012:03:000" the colon is character 6, so 7 and 2 give "03"; "00012:3" has one character
// left there, and "0001" ends before it.
TEST(Slice, CountsFromOneAndClipsToTheText) {
  EXPECT_EQ(Slice("00012:03:000", 1, 5), "00012");
  EXPECT_EQ(Slice("00012:03:000", 7, 2), "03");
  EXPECT_EQ(Slice("00012:3", 7, 2), "3");
  EXPECT_EQ(Slice("0001", 7, 2), "");
}

TEST(AppendDecimal, WritesPlainDecimal) {
  std::string out;
  // The lowest 64-bit value is written as a subtraction because its digits without the sign don't
  // fit a signed 64-bit literal. It also has no positive counterpart to negate into.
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
    // The copy starts 3 bytes into the target and 1 into the source, whose 41 bytes just cover
    // size 40. The dots on both sides show a write outside the range.
    CopyBytes(target.data() + 3, source.data() + 1, size);
    EXPECT_EQ(target, "..." + source.substr(1, size) + std::string(45 - size, '.')) << size << " bytes";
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
    EXPECT_EQ(LineOf(input, std::string_view(input).substr(c.at, 1)), c.line);
  }
  // The same letter in another buffer gives 0: the view's place in memory counts, not its text. An
  // empty view at the input's end points at no byte of it and gives 0 too.
  const std::string elsewhere = "a";
  EXPECT_EQ(LineOf(input, elsewhere), 0);
  EXPECT_EQ(LineOf(input, {}), 0);
  EXPECT_EQ(LineOf(input, std::string_view(input).substr(input.size())), 0);
}

}  // namespace
}  // namespace lyraskein
