#include "base/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "base/stop.h"
#include "run_stop.h"

namespace lyraskein {
namespace {

struct IntegerCase {
  std::string text;
  bool accepted;
  std::int32_t value;
};

// The case's name in the test list: a long run of one character goes by its
// length, so that the list's lines fit a terminal.
void PrintTo(const IntegerCase& c, std::ostream* os) {
  if (c.text.size() > 40 && c.text.find_first_not_of(c.text[0]) == std::string::npos) {
    *os << c.text.size() << " x \"" << c.text[0] << '"';
  } else {
    *os << '"' << c.text << '"';
  }
}

class IntegerConversion : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerConversion, AcceptsExactlyTheNumberForms) {
  const IntegerCase& c = GetParam();
  std::int32_t value = 12345;
  EXPECT_EQ(TryParseInteger(c.text, value), c.accepted) << '"' << c.text << '"';
  if (c.accepted) {
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, IntegerConversion,
    ::testing::Values(
        // positions as the sequencer writes them
        IntegerCase{"00001", true, 1}, IntegerCase{"00012", true, 12},
        IntegerCase{"99999", true, 99999}, IntegerCase{"01", true, 1}, IntegerCase{"0", true, 0},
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
        IntegerCase{std::string("12\0zz", 5), true, 12},
        IntegerCase{std::string("\0"
                                "1",
                                2),
                    false, 0},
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

TEST(TryParseDecimalDigits, TakesOnlyDigitsUpToTheirCount) {
  struct Case {
    std::string_view text;
    std::size_t maxDigits;
    bool taken;
    std::uint64_t value;
  };
  const Case cases[] = {
      {"0", 1, true, 0},      {"007", 3, true, 7},
      {"480", 12, true, 480}, {"999999999999999999", 18, true, 999999999999999999u},
      {"1234", 3, false, 0},  // one digit too many
      {"", 5, false, 0},      {"+1", 5, false, 0},
      {"-1", 5, false, 0},    {" 1", 5, false, 0},
      {"1 ", 5, false, 0},    {"1.5", 5, false, 0},
      {"0x1", 5, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint64_t value = 12345;
    EXPECT_EQ(TryParseDecimalDigits(c.text, c.maxDigits, value), c.taken);
    EXPECT_EQ(value, c.taken ? c.value : 12345u);  // left alone when refused
  }
}

TEST(TwoDigits, PadsOneDigitAndKeepsMore) {
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(7), "07");
  EXPECT_EQ(TwoDigits(59), "59");
  EXPECT_EQ(TwoDigits(123), "123");  // the minutes of a song past 99 of them
}

}  // namespace
}  // namespace lyraskein
