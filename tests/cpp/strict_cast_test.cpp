// The strict cast: whole texts only, and the errors and null counts of cells that do not cast.
#include "clean/strict_cast.h"

#include <gtest/gtest.h>

#include <cmath>

#include "clean/named_columns.h"
#include "clean/shortest_double_text.h"
#include "clean/strict_text.h"
#include "clean_test_support.h"

namespace pelto {
namespace {

using namespace clean_test;

// Checks conversion between text, numbers and bools in which a cell converts completely or not at
// all. The lower tests cover the text parsers and the number formatter; the upper ones run
// cast_strict over whole frames. Its last argument picks the failure policy: false throws at a
// cell that does not convert, true stores a null and counts it per requested column. Rows in
// messages count from 0.
TEST(StrictTextTest, WholeTextsOnly) {
  EXPECT_EQ(strict_int64(" 42 "), 42);
  EXPECT_EQ(strict_int64("+7"), 7);
  // The magnitude of INT64_MIN is one more than INT64_MAX, so parsing the digits as a positive
  // int64 and negating afterwards would overflow.
  EXPECT_EQ(strict_int64("-9223372036854775808"), INT64_MIN);
  // Leading zeros do not count towards the range: 24 digits, yet the value is 12.
  EXPECT_EQ(strict_int64("000000000000000000000012"), 12);
  for (const char* bad : {"9223372036854775808", "2,000", "12abc", "1.0", "", "+-1", "+", "1 2"}) {
    EXPECT_EQ(strict_int64(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(strict_float64("\t1e5\n"), 1e5);
  EXPECT_EQ(strict_float64("+.5"), 0.5);
  EXPECT_EQ(strict_float64("5."), 5.0);
  // A float text beyond the double range becomes infinity, whereas an integer text out of range
  // gives no value.
  EXPECT_EQ(strict_float64("1e400"), INFINITY);
  EXPECT_EQ(strict_float64("-Infinity"), -INFINITY);
  EXPECT_TRUE(std::isnan(*strict_float64("NaN")));
  EXPECT_EQ(strict_float64("4.9406564584124654e-324"), 4.9406564584124654e-324);
  for (const char* bad : {"0x10", "1e", ".", "1.2.3", "10%", "1_000", "infinit", "e5"}) {
    EXPECT_EQ(strict_float64(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(strict_bool(" TRUE"), true);
  EXPECT_EQ(strict_bool("False"), false);
  EXPECT_EQ(strict_bool("1"), std::nullopt);
}

// The cases sit on both sides of each switch in notation: 1e15 and 0.0001 print in full, 1e16 and
// 1e-5 with an exponent. Exponents carry a sign and at least two digits, and whole numbers in full
// notation keep ".0".
TEST(ShortestDoubleTextTest, PythonReprLayout) {
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"},         {3.0, "3.0"},       {1e16, "1e+16"},       {1e15, "1000000000000000.0"},
      {1e-5, "1e-05"},      {0.0001, "0.0001"}, {-0.0, "-0.0"},        {1.5e300, "1.5e+300"},
      {123.456, "123.456"}, {5e-324, "5e-324"}, {-2.5e-7, "-2.5e-07"}, {INFINITY, "inf"}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(shortest_double_text(value), expected);
}

// The columns put their first unconvertible cell on different rows: "2,000" on row 3, 0.1 on row 1
// for int64, and 2 on row 2 for bool. The blank text on row 4 is there to be told apart from a
// failure.
Frame mixed_frame() {
  return Frame(
      {make_column("amount", DType::STRING,
                   {text("1"), NoValue{}, text(" 3 "), text("2,000"), text("  ")}),
       make_column("ratio", DType::FLOAT64, {1.0, 0.1, NoValue{}, 2.5, -0.0}),
       make_column("n", DType::INT64, {int64(0), int64(1), int64(2), NoValue{}, int64(1)})});
}

TEST(StrictCastTest, FailureNamesColumnRowAndText) {
  EXPECT_EQ(message_of<std::invalid_argument>([] {
              cast_strict(mixed_frame(), {{"amount", "int64"}}, false);
            }),
            "column 'amount', row 3: cannot cast '2,000' to int64");
  // Row 3 holds 2.5, which would fail as well; the first failing row is the one reported.
  EXPECT_EQ(message_of<std::invalid_argument>([] {
              cast_strict(mixed_frame(), {{"ratio", "int64"}}, false);
            }),
            "column 'ratio', row 1: cannot cast '0.1' to int64");
  EXPECT_EQ(message_of<std::invalid_argument>([] {
              cast_strict(mixed_frame(), {{"n", "bool"}}, false);
            }),
            "column 'n', row 2: cannot cast '2' to bool");
}

TEST(StrictCastTest, NullPolicyCountsFailuresButNotBlanks) {
  const auto result =
      cast_strict(mixed_frame(), {{"n", "bool"}, {"amount", "int64"}, {"ratio", "string"}}, true);
  // Rows 3 and 4 both end as null, but only "2,000" counts as a failure; the blank text is treated
  // as a missing value.
  EXPECT_TRUE(
      cells_are(result.frame.column(0), {int64(1), NoValue{}, int64(3), NoValue{}, NoValue{}}));
  EXPECT_TRUE(cells_are(result.frame.column(1),
                        {text("1.0"), text("0.1"), NoValue{}, text("2.5"), text("-0.0")}));
  EXPECT_TRUE(cells_are(result.frame.column(2), {false, true, NoValue{}, NoValue{}, true}));
  using Counts = std::vector<std::pair<std::string, std::uint64_t>>;
  // Counts follow the order of the request, not of the frame, and a column without failures is
  // still listed.
  EXPECT_EQ(result.failures, (Counts{{"n", 1}, {"amount", 1}, {"ratio", 0}}));
}

TEST(StrictCastTest, SameTypeSharesAndNamesAreChecked) {
  const Frame frame = mixed_frame();
  const auto result = cast_strict(frame, {{"ratio", "float64"}}, false);
  // Casting to the type a column already has copies nothing, and neither does leaving a column out
  // of the request.
  EXPECT_EQ(&std::get<Float64Vector>(result.frame.column(1).data()),
            &std::get<Float64Vector>(frame.column(1).data()));
  EXPECT_EQ(&std::get<StringVector>(result.frame.column(0).data()),
            &std::get<StringVector>(frame.column(0).data()));
  EXPECT_THROW(cast_strict(frame, {{"n", "int64"}, {"missing", "int64"}}, false), UnknownColumn);
  EXPECT_EQ(message_of<std::invalid_argument>([&] {
              cast_strict(frame, {{"n", "int"}}, false);
            }),
            "unknown type 'int' for column 'n': use string, int64, float64 or bool");
}

// -2^63 is exactly INT64_MIN and fits, while 2^63 is one past INT64_MAX. The range has to be
// checked before converting, since an out-of-range double to integer conversion is undefined in
// C++. 2^63, NaN and 2.5 make the three failures.
TEST(StrictCastTest, FloatsToInt64OnlyWhenWholeAndInRange) {
  const Frame frame({make_column("x", DType::FLOAT64, {2.0, -0x1p63, 0x1p63, NAN, 2.5})});
  const auto result = cast_strict(frame, {{"x", "int64"}}, true);
  EXPECT_TRUE(cells_are(result.frame.column(0),
                        {int64(2), int64(INT64_MIN), NoValue{}, NoValue{}, NoValue{}}));
  EXPECT_EQ(result.failures.front().second, 3u);
}

// A column of type NULL_TYPE has only a null mask, so it takes on any of the requested type's
// layout without a failing cell, even under the throwing policy.
TEST(StrictCastTest, BoolsAndNullTypeColumns) {
  const Frame frame({make_column("b", DType::BOOL, {true, NoValue{}, false}),
                     Column("z", DType::NULL_TYPE, NoValue{}, NullMask(3, true))});
  const auto result = cast_strict(frame, {{"b", "string"}, {"z", "float64"}}, false);
  EXPECT_TRUE(cells_are(result.frame.column(0), {text("true"), NoValue{}, text("false")}));
  EXPECT_EQ(result.frame.column(1).dtype(), DType::FLOAT64);
  EXPECT_TRUE(cells_are(result.frame.column(1), {NoValue{}, NoValue{}, NoValue{}}));
}

}  // namespace
}  // namespace pelto
