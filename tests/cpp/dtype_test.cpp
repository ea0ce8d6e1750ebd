// Type names and the text forms of cell values.
#include "core/dtype.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "core/cell_value.h"

namespace pelto {
namespace {

// Checks the names of type tags, the order of the alternatives in a cell value and the text made
// from cells. Chosen cells are compared with written-out texts first. Then double_text is held
// against snprintf over edge values, random bit patterns, moderate numbers and exact rounding
// ties, with these two constants feeding the edge values.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(DTypeTest, NamesAndValues) {
  EXPECT_EQ(dtype_name(DType::STRING), "string");
  EXPECT_EQ(dtype_name(DType::INT64), "int64");
  EXPECT_EQ(dtype_name(DType::FLOAT64), "float64");
  EXPECT_EQ(dtype_name(DType::BOOL), "bool");
  EXPECT_EQ(dtype_name(DType::NULL_TYPE), "null");
  EXPECT_EQ(static_cast<int>(DType::NULL_TYPE), 4);
  // Tags just past NULL_TYPE and below zero must still give a name, so a bad cast ends in
  // "unknown" and not in a read outside the names.
  EXPECT_EQ(dtype_name(static_cast<DType>(5)), "unknown");
  EXPECT_EQ(dtype_name(static_cast<DType>(-1)), "unknown");
}

// The index is the position in the variant, so reordering the alternatives breaks this test. It is
// not the DType number: NoValue has index 0 while NULL_TYPE is 4.
TEST(CellValueTest, AlternativeOrderIsFixed) {
  EXPECT_EQ(CellValue{}.index(), 0u);
  EXPECT_EQ(CellValue{std::string("a")}.index(), 1u);
  EXPECT_EQ(CellValue{std::int64_t{1}}.index(), 2u);
  EXPECT_EQ(CellValue{1.0}.index(), 3u);
  EXPECT_EQ(CellValue{true}.index(), 4u);
}

TEST(CellValueTest, ValueText) {
  const struct {
    CellValue value;
    std::string text;
  } cases[] = {
      {NoValue{}, ""},
      {std::string("x,y"), "x,y"},
      {std::int64_t{0}, "0"},
      {std::int64_t{-42}, "-42"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {2.5, "2.500000"},
      {0.1234567, "0.123457"},
      {-0.0, "-0.000000"},
      {1e-7, "0.000000"},
      {1e20, "100000000000000000000.000000"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {true, "true"},
      {false, "false"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_text(c.value), c.text);
  // 1e308 has 309 digits before the point; the point and six decimals add the other 7.
  EXPECT_EQ(value_text(1e308).size(), 309u + 7u);  // a long "%f" text is not cut
}

// The fast "%f" text is the printf text, bit pattern for bit pattern.
TEST(CellValueTest, DoubleTextIsThePrintfText) {
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  std::vector<double> values{0.0,
                             -0.0,
                             kNaN,
                             -kNaN,
                             kInf,
                             -kInf,
                             0.5e-6,
                             1.5e-6,
                             2.5e-7,
                             0.0000005,
                             123.4567895,
                             1e308,
                             -1.7976931348623157e308,
                             5e-324};
  // Raw bit patterns reach NaNs, subnormals and huge magnitudes that a uniform range would hardly
  // produce.
  for (int i = 0; i < 200000; ++i) values.push_back(std::bit_cast<double>(random()));
  std::uniform_real_distribution<double> moderate(-1e7, 1e7);
  for (int i = 0; i < 200000; ++i) values.push_back(moderate(random));
  // Negative powers of two are exact in binary: 1 / 2^7 is 0.0078125, exactly halfway between
  // 0.007812 and 0.007813, so the tie rule alone decides the last digit.
  for (int exponent = 1; exponent < 40; ++exponent) {  // exact halves of a millionth
    for (int odd = 1; odd < 64; odd += 2) {
      values.push_back(std::ldexp(odd, -exponent));
      values.push_back(-std::ldexp(odd * 1000003.0, -exponent));
    }
  }
  for (const double value : values) {
    // The longest text is a sign, 309 digits, a point, six decimals and the final zero byte, 318
    // in all.
    char expected[400];
    std::snprintf(expected, sizeof expected, "%f", value);
    ASSERT_EQ(double_text(value), expected) << value;
  }
}

}  // namespace
}  // namespace pelto
