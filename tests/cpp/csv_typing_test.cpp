// Type inference, promotion and value parsing of field texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "csv/read/csv_reader.h"
#include "csv/read/type_inference.h"
#include "csv/read/value_parsing.h"

namespace pelto {
namespace {

using std::string_literals::operator""s;

// Only a text of size zero is NULL_TYPE. Numbers follow the C library: leading whitespace is
// accepted but trailing is not, hex and nan forms are floats, and reading ends at a zero byte, so
// "5\0z" is an integer. Bool words must match the whole text in any letter case, which is why "
// true" and "true\0" are strings. Each row goes through both the reader's inference and the C
// library version, so the two must agree here as well as with the table.
TEST(InferTypeTest, Cases) {
  const struct {
    std::string text;
    DType type;
  } cases[] = {
      {"", DType::NULL_TYPE},
      {"NA", DType::STRING},
      {"null", DType::STRING},
      {"None", DType::STRING},
      {"-", DType::STRING},
      {"TRUE", DType::BOOL},
      {"False", DType::BOOL},
      {"tRuE", DType::BOOL},
      {"1", DType::INT64},
      {"0", DType::INT64},
      {"yes", DType::STRING},
      {" true", DType::STRING},
      {"true ", DType::STRING},
      {" 42", DType::INT64},
      {"42 ", DType::STRING},
      {"+7", DType::INT64},
      {"-0", DType::INT64},
      {"3.5", DType::FLOAT64},
      {"1e5", DType::FLOAT64},
      {".5", DType::FLOAT64},
      {"5.", DType::FLOAT64},
      {".", DType::STRING},
      {"1,5", DType::STRING},
      {"1_000", DType::STRING},
      {"0x1A", DType::FLOAT64},
      {"0x1p-3", DType::FLOAT64},
      {"nan", DType::FLOAT64},
      {"NaN", DType::FLOAT64},
      {"inf", DType::FLOAT64},
      {"-Infinity", DType::FLOAT64},
      {"nan(1)", DType::FLOAT64},
      {"1e", DType::STRING},
      {"1e+", DType::STRING},
      {"\t\n5", DType::INT64},
      {"1e400", DType::FLOAT64},
      {"1e-400", DType::FLOAT64},
      {"5\0z"s, DType::INT64},
      {"\0"s, DType::STRING},
      {"true\0"s, DType::STRING},
      {"123456789012345678", DType::INT64},
      {"9223372036854775807", DType::INT64},
      {"-9223372036854775808", DType::INT64},
      // Beyond 64 bits an integer is a float, so its value survives.
      {"99999999999999999999", DType::FLOAT64},
      {"9223372036854775808", DType::FLOAT64},
      {"-9223372036854775809", DType::FLOAT64},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CsvReader::infer_type(c.text), c.type) << "text: " << c.text;
    EXPECT_EQ(infer_field_type_by_c_library(c.text), c.type) << "text: " << c.text;
  }
}

TEST(PromoteTypeTest, FullTable) {
  constexpr DType S = DType::STRING, I = DType::INT64, F = DType::FLOAT64, B = DType::BOOL,
                  N = DType::NULL_TYPE;
  const DType order[] = {S, I, F, B, N};
  // Rows and columns both follow order, and the loops try each pair both ways round. NULL_TYPE
  // gives way to the other type, INT64 with FLOAT64 widens to FLOAT64, and BOOL with a number
  // falls back to STRING.
  const DType table[5][5] = {
      {S, S, S, S, S}, {S, I, F, S, I}, {S, F, F, S, F}, {S, S, S, B, B}, {S, I, F, B, N},
  };
  for (int a = 0; a < 5; ++a) {
    for (int b = 0; b < 5; ++b) EXPECT_EQ(CsvReader::promote_type(order[a], order[b]), table[a][b]);
  }
}

// Parsing is looser than inference: a numeric prefix is enough, so "12abc" gives 12 as INT64
// although its inferred type would be STRING. No digits or a value out of range gives NoValue, but
// a double too small to represent becomes 0.0. For BOOL, a non-empty text that is not the word
// true gives false rather than NoValue. Empty text is NoValue even for STRING.
TEST(ParseValueTest, Cases) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::string text;
    DType type;
    CellValue value;
  } cases[] = {
      {"", DType::STRING, NoValue{}},
      {"", DType::INT64, NoValue{}},
      {"", DType::BOOL, NoValue{}},
      {" a ", DType::STRING, " a "s},
      {"12abc", DType::INT64, std::int64_t{12}},
      {"abc", DType::INT64, NoValue{}},
      {" -42", DType::INT64, std::int64_t{-42}},
      {"99999999999999999999", DType::INT64, NoValue{}},
      {"-9223372036854775808", DType::INT64, std::numeric_limits<std::int64_t>::min()},
      {"2.5xyz", DType::FLOAT64, 2.5},
      {"7", DType::FLOAT64, 7.0},
      {"0x1A", DType::FLOAT64, 26.0},
      {"-inf", DType::FLOAT64, -inf},
      {"1e400", DType::FLOAT64, NoValue{}},
      {"-1e400", DType::FLOAT64, NoValue{}},
      {"1e-310", DType::FLOAT64, 1e-310},
      {"1e-400", DType::FLOAT64, 0.0},
      {"x", DType::FLOAT64, NoValue{}},
      {"TRUE", DType::BOOL, true},
      {"yes", DType::BOOL, false},
      {"1", DType::BOOL, false},
      {"1", DType::NULL_TYPE, NoValue{}},
      {"1", static_cast<DType>(9), NoValue{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CsvReader::parse_value(c.text, c.type), c.value) << "text: " << c.text;
  }
  // NaN is unequal to itself, so it cannot be a row of the table. The index is asserted first
  // because std::get throws when the cell holds another alternative.
  const CellValue nan = CsvReader::parse_value("nan", DType::FLOAT64);
  ASSERT_EQ(nan.index(), CELL_FLOAT64);
  EXPECT_TRUE(std::isnan(std::get<double>(nan)));
  // -0.0 compares equal to 0.0, so only the sign bit shows that the minus survived.
  EXPECT_TRUE(std::signbit(std::get<double>(CsvReader::parse_value("-0", DType::FLOAT64))));
  EXPECT_EQ(CsvReader::parse_value("-0", DType::INT64), CellValue{std::int64_t{0}});
}

// The C library's answers, the way the straightforward design asks them.
bool c_int64(const std::string& text, std::int64_t& value) {
  char* stop = nullptr;
  // strtoll sets errno on a range error but does not clear it on success, so an old ERANGE would
  // spoil this result.
  errno = 0;
  const long long result = std::strtoll(text.c_str(), &stop, 10);
  // When no digits are found, stop stays at the start. On overflow strtoll returns the nearest
  // limit, which must not pass as a value. A false return leaves value untouched, and the tests
  // rely on that when they compare outputs after a failure.
  if (stop == text.c_str() || errno == ERANGE) return false;
  value = result;
  return true;
}

bool c_float64(const std::string& text, double& value) {
  char* stop = nullptr;
  errno = 0;
  const double result = std::strtod(text.c_str(), &stop);
  // strtod may report ERANGE for underflow too, so only an infinite result is refused: "1e400"
  // fails, "1e-400" gives zero, and a literal "inf" passes because it raises no range error.
  if (stop == text.c_str() || (errno == ERANGE && std::isinf(result))) return false;
  value = result;
  return true;
}

std::string random_number_text(std::mt19937_64& random) {
  // The bytes next to the digits and high bytes test the word-at-a-time digit search.
  static const std::string alphabet =
      "0123456789012345678901234567890123456789-+.eE xXpPinfaINF\t/:\xba\xff";
  std::string text;
  // Lengths run from 0 to 25, so empty texts and digit runs too long for int64 both occur.
  const int length = static_cast<int>(random() % 26);
  for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
  return text;
}

// The fast paths answer exactly as the C library, bit for bit, over many number-like texts.
TEST(FastPathTest, AgreesWithCLibrary) {
  std::mt19937_64 random(42);
  for (int round = 0; round < 300000; ++round) {
    const std::string text = random_number_text(random);
    ASSERT_EQ(infer_field_type(text), infer_field_type_by_c_library(text)) << text;
    // Both outputs start equal, so the comparison after the calls also holds when both parsers
    // refuse the text and write nothing.
    std::int64_t fast_int = 0, c_int = 0;
    ASSERT_EQ(parse_int64_text(text, fast_int), c_int64(text, c_int)) << text;
    ASSERT_EQ(fast_int, c_int) << text;
    double fast_double = 0.0, c_double = 0.0;
    ASSERT_EQ(parse_float64_text(text, fast_double), c_float64(text, c_double)) << text;
    // Comparing bytes tells -0.0 from 0.0 and lets identical NaNs match; == would get both wrong.
    ASSERT_EQ(std::memcmp(&fast_double, &c_double, sizeof(double)), 0) << text;
  }
}

TEST(FastPathTest, AgreesOnDigitStrings) {
  std::mt19937_64 random(3);
  for (int round = 0; round < 200000; ++round) {
    std::string text;
    if (random() % 2) text.push_back('-');
    // The random shift of 0 to 63 bits spreads the lengths from 1 to 20 digits; without it nearly
    // all the numbers would have 18 to 20.
    text.append(std::to_string(random() >> (random() % 64)));
    if (random() % 2) text.append(".").append(std::to_string(random() % 100000));
    if (random() % 3 == 0) {
      // The cast to int comes before the subtraction, since an unsigned 5 - 350 would wrap round.
      // Exponents run from -350 to 349, past both ends of the double range.
      text.append("e").append(std::to_string(static_cast<int>(random() % 700) - 350));
    }
    double fast_double = 0.0, c_double = 0.0;
    ASSERT_EQ(parse_float64_text(text, fast_double), c_float64(text, c_double)) << text;
    ASSERT_EQ(std::memcmp(&fast_double, &c_double, sizeof(double)), 0) << text;
    std::int64_t fast_int = 0, c_int = 0;
    ASSERT_EQ(parse_int64_text(text, fast_int), c_int64(text, c_int)) << text;
    ASSERT_EQ(fast_int, c_int) << text;
  }
}

// Number texts of every form the fast paths meet: 1 to 25 digits with or without a point and
// leading zeros, signs, exponents across and beyond the double range.
std::string random_decimal_text(std::mt19937_64& random) {
  std::string text;
  const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
  const int sign = pick(8);
  // Of the eight equal picks, three give a minus, one a plus and four no sign.
  if (sign < 3) text.push_back('-');
  if (sign == 3) text.push_back('+');
  const int digits = 1 + pick(25);
  // The point goes before the digit with this index. Index 0 gives forms like ".5"; an index equal
  // to digits is never reached in the loop, so the check after it adds the point for forms like
  // "5.".
  const int point = pick(3) == 0 ? -1 : pick(digits + 1);  // -1: no point
  for (int i = 0; i < digits; ++i) {
    if (i == point) text.push_back('.');
    const bool leading_zero = i == 0 && pick(6) == 0;
    text.push_back(leading_zero ? '0' : static_cast<char>('0' + pick(10)));
  }
  if (point == digits) text.push_back('.');
  if (pick(3) == 0) {
    text.push_back(pick(2) ? 'e' : 'E');
    const int exponent_sign = pick(3);
    if (exponent_sign == 0) text.push_back('-');
    if (exponent_sign == 1) text.push_back('+');
    // Half the exponents stay below 30, where values are ordinary; the rest reach 359, so overflow
    // and underflow occur.
    text.append(std::to_string(pick(2) ? pick(30) : pick(360)));
  }
  return text;
}

// A field is scanned where it stands in the file, with more bytes after it: the scan must stop
// at the delimiter and take the text apart exactly as it does the text alone.
void expect_same_scan_in_place(const std::string& text) {
  // Digits follow the comma directly, so a scan that ran past it would show up in digits or
  // mantissa. The end passed for this scan is the end of the whole line, which leaves only the
  // delimiter to stop it.
  const std::string line = text + ",9876543210987654321\n";
  DecimalScan in_place;
  const char* const stop = scan_decimal_prefix(line.data(), line.data() + line.size(), in_place);
  DecimalScan alone;
  const char* const alone_stop = scan_decimal_prefix(text.data(), text.data() + text.size(), alone);
  // The two scans run over separate buffers, so offsets are compared rather than pointers.
  ASSERT_EQ(stop - line.data(), alone_stop - text.data()) << text;
  ASSERT_EQ(in_place.form, alone.form) << text;
  ASSERT_EQ(in_place.negative, alone.negative) << text;
  ASSERT_EQ(in_place.digits, alone.digits) << text;
  ASSERT_EQ(in_place.mantissa, alone.mantissa) << text;
  ASSERT_EQ(in_place.exponent, alone.exponent) << text;
}

void expect_agreement_with_c_library(const std::string& text) {
  expect_same_scan_in_place(text);
  ASSERT_EQ(infer_field_type(text), infer_field_type_by_c_library(text)) << text;
  std::int64_t fast_int = 0, c_int = 0;
  const bool c_int_ok = c_int64(text, c_int);
  ASSERT_EQ(parse_int64_text(text, fast_int), c_int_ok) << text;
  ASSERT_EQ(fast_int, c_int) << text;
  // The check is one-sided: plain_int64 may decline a text that the C library accepts, but
  // whatever it accepts has to be right. The same holds for plain_double below. Both reuse the
  // output variable, so they come after the general parser's result has been compared.
  if (plain_int64(text, fast_int)) {
    ASSERT_TRUE(c_int_ok && fast_int == c_int) << text;
  }
  double fast_double = 0.0, c_double = 0.0;
  const bool c_double_ok = c_float64(text, c_double);
  ASSERT_EQ(parse_float64_text(text, fast_double), c_double_ok) << text;
  ASSERT_EQ(std::memcmp(&fast_double, &c_double, sizeof(double)), 0) << text;
  if (plain_double(text, fast_double)) {
    ASSERT_TRUE(c_double_ok && std::memcmp(&fast_double, &c_double, sizeof(double)) == 0) << text;
  }
}

TEST(FastPathTest, AgreesOnEveryDecimalForm) {
  std::mt19937_64 random(10);
  for (int round = 0; round < 300000; ++round) {
    expect_agreement_with_c_library(random_decimal_text(random));
    // A failed ASSERT returns only from the helper it stands in, so the loop has to ask for
    // itself; otherwise one fault could be reported for every remaining round.
    if (HasFatalFailure()) return;
  }
}

// Mantissas beyond 2^53 with exponents across the double range, the decimal forms of most
// printed doubles, and near-ties between two doubles, which must round exactly as the C library
// rounds them.
TEST(FastPathTest, AgreesOnLongMantissas) {
  std::mt19937_64 random(17);
  const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
  for (int round = 0; round < 400000; ++round) {
    // The modulus is 10^19, which keeps the number within 19 digits.
    std::string digits = std::to_string(random() % 10000000000000000000ULL);
    if (pick(4) == 0) {
      // 2^53 + 1 times a power of two, and neighbours: exact ties and one digit off them.
      digits = std::to_string((9007199254740993ULL << pick(10)) + pick(3) - 1);
    }
    const int point = pick(static_cast<int>(digits.size()) + 1);
    std::string text = pick(2) ? "-" : "";
    // point may be 0 or the full length, so the text can begin or end with the decimal point.
    text += digits.substr(0, point) + "." + digits.substr(point);
    if (pick(2)) text.append("e").append(std::to_string(pick(2) ? pick(40) - 20 : pick(700) - 350));
    expect_agreement_with_c_library(text);
    if (HasFatalFailure()) return;
  }
}

// The zero-padded texts are longer than any int64 yet some hold one in range, so a digit count
// must not be confused with magnitude. Each text passes through every comparison with the C
// library; the checks after the loop then pin what the fast path has to handle by itself.
TEST(FastPathTest, AgreesAtTheBoundaries) {
  const char* const texts[] = {
      // int64: the last values in range, the first beyond, 19 and 20 digits, leading zeros
      "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
      "9999999999999999999", "-9999999999999999999", "10000000000000000000", "18446744073709551615",
      "18446744073709551616", "09223372036854775807", "00000000000000000000001",
      "-00000000000000000009223372036854775808", "1000000000000000000", "-0",
      "-0000000000000000000", "0000000000000000000000000",
      // doubles: largest, overflow, smallest normal, subnormals, underflow, halfway cases
      "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1e309",
      "-1.7976931348623157e+308", "2.2250738585072014e-308", "2.2250738585072011e-308",
      "4.9406564584124654e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-324",
      "-1e-400", "9007199254740993", "9007199254740992.5", "0.1", "-0.0",
      "123456789012345678901234567890", "1e22", "1e23", "8.988465674311579e307",
      "1.00000000000000011102230246251565404236316680908203125", ".5e-0", "5.E+3"};
  for (const char* text : texts) {
    expect_agreement_with_c_library(text);
    if (HasFatalFailure()) return;
  }
  std::int64_t value = 0;
  // The whole int64 range is read without the C library.
  for (const char* text : {"9223372036854775807", "-9223372036854775808", "-1234567890123456789"}) {
    EXPECT_TRUE(plain_int64(text, value)) << text;
  }
  EXPECT_FALSE(plain_int64("9223372036854775808", value));
  // The magnitude 2^63 fits int64 only with a minus sign, so the same digits are FLOAT here and
  // INTEGER in the next line.
  EXPECT_EQ(scan_decimal("9223372036854775808").form, DecimalForm::FLOAT);
  EXPECT_EQ(scan_decimal("-9223372036854775808").form, DecimalForm::INTEGER);
}

}  // namespace
}  // namespace pelto
