// Text to number for cast_types and fill_nulls: the fast decimal paths give exactly what
// strtoll/strtod (and so std::stoll/std::stod) give, range errors included.
#include "clean/text_numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <random>

namespace pelto {
namespace {

// The C library's answer with std::stoll/std::stod's rules: no number or a range error is
// empty, else the value and the bytes consumed.
template <class Number, class Parse>
std::optional<ParsedNumber<Number>> library(const std::string& text, Parse parse) {
  char* end = nullptr;
  // strtoll and strtod set errno on a range error but never clear it, so a value left from an
  // earlier call would look like a failure of this one.
  errno = 0;
  const Number value = parse(text.c_str(), &end);
  // An end pointer still at the start means no digits were read. Overflow is reported through
  // errno only, as the returned value is then a clamped limit or an infinity.
  if (end == text.c_str() || errno == ERANGE) return std::nullopt;
  return ParsedNumber<Number>{value, static_cast<std::size_t>(end - text.c_str())};
}

void expect_same_as_library(const std::string& text) {
  // Base 10 makes "0x1A" the integer 0 with one byte consumed, while strtod below reads the same
  // text as hexadecimal 26.
  const auto int_expected =
      library<std::int64_t>(text, [](const char* b, char** e) { return std::strtoll(b, e, 10); });
  const auto int_actual = parse_int64_prefix(text);
  // ASSERT leaves this helper on a mismatch, which keeps the lines below from reading an empty
  // optional. It does not stop the calling test.
  ASSERT_EQ(int_actual.has_value(), int_expected.has_value()) << '"' << text << '"';
  if (int_actual) {
    EXPECT_EQ(int_actual->value, int_expected->value) << text;
    EXPECT_EQ(int_actual->consumed, int_expected->consumed) << text;
  }
  const auto double_expected =
      library<double>(text, [](const char* b, char** e) { return std::strtod(b, e); });
  const auto double_actual = parse_double_prefix(text);
  ASSERT_EQ(double_actual.has_value(), double_expected.has_value()) << '"' << text << '"';
  if (double_actual) {
    // Comparing bits tells -0.0 from 0.0, which == treats as equal, and lets a NaN match the same
    // NaN.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(double_actual->value),
              std::bit_cast<std::uint64_t>(double_expected->value))
        << text;
    EXPECT_EQ(double_actual->consumed, double_expected->consumed) << text;
  }
}

TEST(TextNumbersTest, FormsAtTheEdgesOfTheFastPathAgreeWithTheLibrary) {
  // Several entries sit on either side of a limit: 9223372036854775807 is the largest int64, and
  // one more is a range error for the integer but still a double. 9007199254740993 is 2^53 + 1,
  // which no double holds, so it must round; 1e22 is the last power of ten a double holds exactly.
  const char* texts[] = {"",
                         "0",
                         "-0",
                         "-0.0",
                         "7",
                         " 7",
                         "\t7",
                         "+5",
                         "-",
                         "+",
                         ".",
                         "1.",
                         ".5",
                         "-.5",
                         "1e5",
                         "1e",
                         "1e+",
                         "1E-3",
                         "12abc",
                         "3.9",
                         "NA",
                         "nan",
                         "-Infinity",
                         "inf",
                         "0x1A",
                         "-0x1.8p1",
                         "a\0b",
                         "123456789012345678",
                         "-123456789012345678",
                         "1234567890123456789",
                         "9223372036854775807",
                         "-9223372036854775808",
                         "9223372036854775808",
                         "-9223372036854775809",
                         "00000000000000000000000001",
                         "0.1",
                         "0.30000000000000004",
                         "1.7976931348623157e308",
                         "1.7976931348623159e308",
                         "1e308",
                         "1e309",
                         "1e999",
                         "2.2250738585072014e-308",
                         "2.2250738585072011e-308",
                         "4.9e-324",
                         "1e-310",
                         "1e-400",
                         "0e-400",
                         "0e999",
                         "0.0000000000000000000000000000001",
                         "123456789012345678901234567890",
                         "1e-7",
                         "9007199254740993",
                         "1e22",
                         "1e23",
                         "1 ",
                         "1\n",
                         "--1",
                         "1..2",
                         "1e5.5"};
  for (const char* text : texts) expect_same_as_library(text);
  // The explicit length keeps the zero byte inside the text. The library stops there, so 12 with
  // two bytes consumed is expected from a text of five.
  expect_same_as_library(
      std::string("12\0"
                  "34",
                  5));
}

TEST(TextNumbersTest, RandomDecimalTextsAgreeWithTheLibrary) {
  std::mt19937_64 random(20261215);
  // Digits fill 17 of the 23 places, with 0 and 9 four times each, so long numbers, leading zeros
  // and runs of nines are common among the malformed texts.
  const std::string alphabet = "0123456789000999.-+eE 5";
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    // Up to 25 characters, so some texts have more digits than the 19 of the largest int64.
    const auto length = random() % 26;
    for (std::uint64_t k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
    expect_same_as_library(text);
    // Without this a single fault could be reported for a large share of the 200000 texts.
    if (HasFailure()) return;
  }
}

TEST(TextNumbersTest, WholeTextsLeaveNothingOver) {
  // Leading white space is skipped as the C library does, but a trailing space counts as left over
  // and makes the next result empty.
  EXPECT_EQ(parse_int64_whole(" 42"), 42);
  EXPECT_EQ(parse_int64_whole("42 "), std::nullopt);
  EXPECT_EQ(parse_int64_whole("4x2"), std::nullopt);
  EXPECT_EQ(parse_double_whole("2.5e3"), 2500.0);
  EXPECT_EQ(parse_double_whole("1e999"), std::nullopt);
  // 1e-310 lies below the smallest normal double, about 2.2e-308, and counts as a range error just
  // like the overflow above.
  EXPECT_EQ(parse_double_whole("1e-310"), std::nullopt);
}

}  // namespace
}  // namespace pelto
