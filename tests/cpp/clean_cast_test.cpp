// rename_columns and cast_types.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "clean/cast_types.h"
#include "clean/rename_columns.h"
#include "clean_test_support.h"

namespace pelto {
namespace {

using namespace clean_test;

// Checks renaming and casting of columns on small frames built in place, comparing names, types
// and cells with written-out expectations. Most casts go through one helper that also checks the
// resulting column type. Results that hold NaN are compared with cells_are instead, because NaN is
// unequal to itself under plain equality. Failure cases compare the exact message, and input
// frames are compared with a newly built one to show that they were not changed.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

Frame abc_frame() {
  return Frame({make_column("a", DType::INT64, {int64(1)}),
                make_column("b", DType::STRING, {text("x")}),
                make_column("c", DType::BOOL, {true})});
}

// Each name is looked up once in the input, so renames neither chain nor collide: a to b with b to
// c gives b, c, c, not c, c, c, and a swap works. Unknown names are ignored, and empty or repeated
// new names are accepted.
TEST(RenameColumnsTest, AllRenamesUseTheInputNames) {
  const Frame input = abc_frame();
  const struct {
    ColumnMapping mapping;
    std::vector<std::string> names;
  } cases[] = {
      {{}, {"a", "b", "c"}},
      {{{"zz", "q"}}, {"a", "b", "c"}},
      {{{"a", "b"}, {"b", "a"}}, {"b", "a", "c"}},
      {{{"a", "b"}, {"b", "c"}}, {"b", "c", "c"}},
      {{{"c", ""}}, {"a", "b", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(rename_columns(input, c.mapping).column_names(), c.names);
  const Frame merged = rename_columns(input, {{"a", "c"}, {"b", "c"}});
  EXPECT_EQ(merged.column_index("c"), 2u);  // the last namesake wins the lookup
  EXPECT_TRUE(frames_equal(input, abc_frame()));
}

// Casting one column holding `cells` of `type` to `target`.
std::vector<CellValue> cast(DType type, std::initializer_list<CellValue> cells,
                            const char* target) {
  const Frame result = cast_types(Frame({make_column("v", type, cells)}), {{"v", target}});
  EXPECT_EQ(dtype_name(result.column(0).dtype()), target);
  return cells_of(result.column(0));
}

TEST(CastTypesTest, FromStringThroughTheTextRules) {
  // An integer is read from the leading part of the text: 12abc gives 12, 3.9 gives 3, and -0x1p3
  // stops at the x and gives 0. Text without a number, or with one past 64 bits, gives null. The
  // float cast below reads the same cells but takes the hexadecimal form whole, as -8.
  const std::initializer_list<CellValue> cells{
      text("12abc"), text("3.9"), text(" 7"), text("abc"), NoValue{}, text("99999999999999999999"),
      text("-0x1p3")};
  EXPECT_EQ(cast(DType::STRING, cells, "int64"),
            (std::vector<CellValue>{int64(12), int64(3), int64(7), NoValue{}, NoValue{}, NoValue{},
                                    int64(0)}));
  EXPECT_TRUE(cells_are(
      cast_types(Frame({make_column("v", DType::STRING, cells)}), {{"v", "float64"}}).column(0),
      {12.0, 3.9, 7.0, NoValue{}, NoValue{}, 1e20, -8.0}));
  // Of these texts only TRUE and 1 are true; other text, even yes or the empty string, is false
  // rather than null.
  EXPECT_EQ(
      cast(DType::STRING,
           {text("TRUE"), text("1"), text("yes"), text("false"), text(""), NoValue{}}, "bool"),
      (std::vector<CellValue>{true, true, false, false, false, NoValue{}}));
  // 1e-310 lies below the smallest normal double, about 2.2e-308, and becomes null, while inf and
  // NaN are kept as values.
  EXPECT_TRUE(cells_are(cast_types(Frame({make_column("v", DType::STRING,
                                                      {text("inf"), text("NaN"), text("1e-310")})}),
                                   {{"v", "float64"}})
                            .column(0),
                        {kInf, kNaN, NoValue{}}));
}

TEST(CastTypesTest, NumbersAndBools) {
  EXPECT_EQ(cast(DType::INT64, {int64(0), int64(1), int64(2), int64(-1), NoValue{}}, "bool"),
            (std::vector<CellValue>{false, true, true, true, NoValue{}}));
  EXPECT_EQ(cast(DType::INT64, {int64(-42), kMin}, "string"),
            (std::vector<CellValue>{text("-42"), text("-9223372036854775808")}));
  // 9007199254740993 is 2^53 + 1, which a double cannot hold; the tie rounds to the even neighbour
  // 2^53.
  EXPECT_TRUE(
      cells_are(cast_types(Frame({make_column("v", DType::INT64, {int64(9007199254740993)})}),
                           {{"v", "float64"}})
                    .column(0),
                {9007199254740992.0}));
  // The results match rounding to six decimals before dropping the fraction: 2.9 gives 2, but
  // 0.9999999 becomes 1.000000 and gives 1, and -2.9999996 gives -3. The lower bound -2^63 still
  // fits, while 2^63 is one past the largest integer and gives null, as do NaN and infinity.
  EXPECT_EQ(
      cast(DType::FLOAT64,
           {2.9, -2.9, 1e-7, kNaN, kInf, 1e19, -0.0, 0.9999999, -2.9999996, -9223372036854775808.0,
            9223372036854775808.0, 4503599627370495.5, 4503599627370497.0},
           "int64"),
      (std::vector<CellValue>{int64(2), int64(-2), int64(0), NoValue{}, NoValue{}, NoValue{},
                              int64(0), int64(1), int64(-3), kMin, NoValue{},
                              int64(4503599627370495), int64(4503599627370497)}));
  EXPECT_EQ(cast(DType::FLOAT64, {1.5, -0.0, kNaN}, "string"),
            (std::vector<CellValue>{text("1.500000"), text("-0.000000"), text("nan")}));
  // NaN counts as true because it differs from zero; both signed zeros are false.
  EXPECT_EQ(cast(DType::FLOAT64, {2.9, 0.0, -0.0, kNaN}, "bool"),
            (std::vector<CellValue>{true, false, false, true}));
  EXPECT_EQ(cast(DType::BOOL, {true, false, NoValue{}}, "int64"),
            (std::vector<CellValue>{int64(1), int64(0), NoValue{}}));
  EXPECT_EQ(cast(DType::BOOL, {true, false}, "float64"), (std::vector<CellValue>{1.0, 0.0}));
  EXPECT_EQ(cast(DType::BOOL, {true, false}, "string"),
            (std::vector<CellValue>{text("true"), text("false")}));
}

TEST(CastTypesTest, SameTypeKeepsValues) {
  // A trip through six-decimal text would turn 1e-7 into zero, so this cell shows that a cast to
  // the same type leaves values alone.
  EXPECT_TRUE(cells_are(
      cast_types(Frame({make_column("v", DType::FLOAT64, {2.9, 1e-7, -0.0, kNaN, NoValue{}})}),
                 {{"v", "float64"}})
          .column(0),
      {2.9, 1e-7, -0.0, kNaN, NoValue{}}));
  EXPECT_EQ(cast(DType::INT64, {kMin, NoValue{}}, "int64"),
            (std::vector<CellValue>{kMin, NoValue{}}));
  EXPECT_EQ(cast(DType::STRING, {text(" x "), NoValue{}}, "string"),
            (std::vector<CellValue>{text(" x "), NoValue{}}));
  EXPECT_EQ(cast(DType::BOOL, {true, NoValue{}}, "bool"),
            (std::vector<CellValue>{true, NoValue{}}));
}

TEST(CastTypesTest, NullTypeCells) {
  // The second cell was given a value in a column whose type holds none. The 1 is lost, but the
  // cell still differs from a null one: it casts to empty text or false, and to null only for the
  // numeric targets.
  const std::initializer_list<CellValue> cells{NoValue{}, int64(1)};
  EXPECT_EQ(cast(DType::NULL_TYPE, cells, "string"), (std::vector<CellValue>{NoValue{}, text("")}));
  EXPECT_EQ(cast(DType::NULL_TYPE, cells, "int64"), (std::vector<CellValue>{NoValue{}, NoValue{}}));
  EXPECT_EQ(cast(DType::NULL_TYPE, cells, "float64"),
            (std::vector<CellValue>{NoValue{}, NoValue{}}));
  EXPECT_EQ(cast(DType::NULL_TYPE, cells, "bool"), (std::vector<CellValue>{NoValue{}, false}));
}

TEST(CastTypesTest, UnknownTargetsFailWhenTheirColumnComes) {
  const Frame input = abc_frame();
  // Target names must match exactly, including case, and null is not accepted as a target.
  for (const char* target : {"null", "Int64", "str", ""}) {
    EXPECT_EQ(message_of<std::invalid_argument>([&] {
                cast_types(input, {{"b", target}});
              }),
              std::string("Unknown target dtype for column 'b': ") + target);
  }
  // Both targets are unknown, yet the error names a, which comes before c in the frame although
  // the mapping lists c first.
  EXPECT_EQ(message_of<std::invalid_argument>([&] {
              cast_types(input, {{"c", "x"}, {"a", "integer"}});
            }),
            "Unknown target dtype for column 'a': integer");
  // A bad target for a column the frame lacks is never reached, so the cast succeeds.
  EXPECT_EQ(cast_types(input, {{"missing", "integer"}}).num_cols(), 3u);
  // Changing only the declared type leaves integer values under a string type, and the cast must
  // refuse such a column.
  Column bad = make_column("bad", DType::INT64, {int64(1)});
  bad.set_dtype(DType::STRING);
  EXPECT_THROW(cast_types(Frame({bad}), {{"bad", "int64"}}), std::logic_error);
  EXPECT_THROW(cast_types(Frame({bad}), {}), std::logic_error);  // the copy tests it too
  EXPECT_TRUE(frames_equal(input, abc_frame()));
}

}  // namespace
}  // namespace pelto
