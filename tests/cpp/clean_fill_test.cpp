// fill_nulls: the fill value conversion table and the filled frame.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "clean/fill_nulls.h"
#include "clean_test_support.h"

namespace pelto {
namespace {

using namespace clean_test;

// Checks fill_value_for, which turns a fill value into a cell of a given type, and then
// fill_nulls, which fills the null rows of selected columns. Two tables call the conversion
// directly, one with values it accepts and one with values it refuses. The remaining tests build
// small frames, some with a type tag that disagrees with the storage, and compare cells, null
// masks or error messages. fill_nulls returns a new frame, so one input can serve several calls.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FillValueTest, ConversionTable) {
  const struct {
    DType type;
    CellValue value;
    CellValue expected;
  } cases[] = {
      {DType::STRING, 2.5, text("2.500000")},
      {DType::STRING, int64(-7), text("-7")},
      {DType::STRING, true, text("true")},
      {DType::STRING, text(" x "), text(" x ")},
      {DType::INT64, text(" 42"), int64(42)},
      {DType::INT64, text("+7"), int64(7)},
      {DType::INT64, -2.7, int64(-2)},
      {DType::INT64, kNaN, std::numeric_limits<std::int64_t>::min()},
      {DType::INT64, 1e19, std::numeric_limits<std::int64_t>::min()},
      {DType::INT64, true, int64(1)},
      {DType::FLOAT64, int64(3), 3.0},
      {DType::FLOAT64, text("2.5e3"), 2500.0},
      {DType::FLOAT64, text("-inf"), -std::numeric_limits<double>::infinity()},
      {DType::FLOAT64, false, 0.0},
      {DType::BOOL, text("TRUE"), true},
      {DType::BOOL, text("True"), true},
      {DType::BOOL, text("1"), true},
      {DType::BOOL, text("FALSE"), false},
      {DType::BOOL, text("0"), false},
      {DType::BOOL, int64(2), true},
      {DType::BOOL, int64(0), false},
      {DType::BOOL, kNaN, true},
      {DType::BOOL, -0.0, false},
  };
  for (const auto& c : cases) {
    // same_cell compares the variant alternative before the value, so an int64 1 would not pass
    // where true is expected.
    EXPECT_TRUE(same_cell(fill_value_for(c.type, c.value), c.expected))
        << dtype_name(c.type) << " from " << value_text(c.value);
  }
  // No value converts to no value whatever the target, even for tag 7, which names no type. The
  // later tests that fill with NoValue on odd columns rely on this.
  for (const DType type : {DType::STRING, DType::INT64, DType::FLOAT64, DType::BOOL,
                           DType::NULL_TYPE, static_cast<DType>(7)}) {
    EXPECT_EQ(fill_value_for(type, NoValue{}).index(), CELL_NONE);
  }
}

// Leading space is accepted for INT64 in the table above, but trailing space is not, and BOOL text
// takes neither form of slack: " true" fails. 9223372036854775808 is one more than the int64
// maximum, so as text it is refused, whereas an oversized double is converted to the minimum.
TEST(FillValueTest, IncompatibleValues) {
  const struct {
    DType type;
    CellValue value;
  } cases[] = {
      {DType::INT64, text("42 ")},      {DType::INT64, text("4x2")},
      {DType::INT64, text("")},         {DType::INT64, text("9223372036854775808")},
      {DType::INT64, text("1.5")},      {DType::FLOAT64, text("1e999")},
      {DType::FLOAT64, text("1e-310")},  // below the normal range: std::stod refuses it
      {DType::FLOAT64, text("abc")},    {DType::BOOL, text("yes")},
      {DType::BOOL, text(" true")},     {DType::NULL_TYPE, text("x")},
      {DType::NULL_TYPE, int64(1)},     {DType::NULL_TYPE, 1.0},
      {DType::NULL_TYPE, true},
  };
  for (const auto& c : cases) {
    // message_of returns "no exception" when the call succeeds, so a value that is wrongly
    // accepted shows up here as a message mismatch.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { fill_value_for(c.type, c.value); }),
              kFillIncompatible)
        << dtype_name(c.type) << " from " << value_text(c.value);
  }
  // A NUL byte inside the text ends the parse early, so the text is not a whole number.
  EXPECT_THROW(fill_value_for(DType::INT64, std::string("12\0", 3)), std::invalid_argument);
}

// One null and one value in each column, so a fill must change one row and leave the other. The
// kept -0.0 and false differ from the fills used below, which exposes an overwritten value.
Frame frame_with_nulls() {
  return Frame({make_column("i", DType::INT64, {int64(1), NoValue{}}),
                make_column("s", DType::STRING, {NoValue{}, text("b")}),
                make_column("f", DType::FLOAT64, {NoValue{}, -0.0}),
                make_column("b", DType::BOOL, {NoValue{}, false})});
}

TEST(FillNullsTest, FillsSelectedColumnsWithTheirOwnConversion) {
  const Frame input = frame_with_nulls();
  // A single text "1" becomes int64 1, "1", 1.0 and true, because the conversion is done per
  // column type. std::nullopt selects all columns.
  const Frame all = fill_nulls(input, text("1"), std::nullopt);
  EXPECT_TRUE(cells_are(all.column(0), {int64(1), int64(1)}));
  EXPECT_TRUE(cells_are(all.column(1), {text("1"), text("b")}));
  EXPECT_TRUE(cells_are(all.column(2), {1.0, -0.0}));
  EXPECT_TRUE(cells_are(all.column(3), {true, false}));
  EXPECT_EQ(all.column(0).null_mask(), (NullMask{false, false}));

  // Only "f" is selected: its null becomes 0.0 while the stored -0.0 keeps its sign, which
  // same_cell can tell apart. Column "i" still has its null.
  const Frame some = fill_nulls(input, int64(0), std::vector<std::string>{"f"});
  EXPECT_TRUE(cells_are(some.column(2), {0.0, -0.0}));
  EXPECT_TRUE(cells_are(some.column(0), {int64(1), NoValue{}}));
  // An empty list selects no column, unlike std::nullopt, so the result equals the input.
  EXPECT_TRUE(frames_equal(fill_nulls(input, int64(0), std::vector<std::string>{}), input));
  EXPECT_TRUE(frames_equal(input, frame_with_nulls()));
}

TEST(FillNullsTest, ErrorsComeFromTheFirstFailingSelectedColumn) {
  const Frame input = frame_with_nulls();
  // No null in "i" row 0, but its conversion still runs and fails.
  EXPECT_EQ(
      message_of<std::invalid_argument>([&] { fill_nulls(input, text("abc"), std::nullopt); }),
      kFillIncompatible);
  // "abc" cannot become an INT64 for "i", yet the missing name is what gets reported: names are
  // resolved before a conversion is tried.
  EXPECT_EQ(message_of<std::out_of_range>([&] {
              fill_nulls(input, text("abc"), std::vector<std::string>{"i", "nope"});
            }),
            "Column not found: nope");
  const Frame with_null_type({make_column("i", DType::INT64, {NoValue{}}),
                              make_column("z", DType::NULL_TYPE, {NoValue{}})});
  // 5 suits "i" but has no NULL_TYPE conversion, so selecting both columns fails the whole call.
  // Selecting "i" alone succeeds.
  EXPECT_THROW(fill_nulls(with_null_type, int64(5), std::nullopt), std::invalid_argument);
  const Frame filled = fill_nulls(with_null_type, int64(5), std::vector<std::string>{"i"});
  EXPECT_TRUE(cells_are(filled.column(0), {int64(5)}));
}

TEST(FillNullsTest, NoValueKeepsNullsAndRewritesNullSlots) {
  NullMask mask{true, false};
  // Row 0 is null but its slot holds 99. Filling with no value keeps the row null and resets the
  // slot to the placeholder 0.
  const Frame input({Column("i", DType::INT64, Int64Vector{99, 3}, mask),
                     make_column("z", DType::NULL_TYPE, {NoValue{}, int64(1)})});
  const Frame result = fill_nulls(input, NoValue{}, std::nullopt);
  EXPECT_EQ(std::get<Int64Vector>(result.column(0).data()), (Int64Vector{0, 3}));
  EXPECT_EQ(result.column(0).null_mask(), mask);
  // A NULL_TYPE cell reads as no value, so refilling it with no value makes it null.
  EXPECT_EQ(result.column(1).null_mask(), (NullMask{true, true}));
}

TEST(FillNullsTest, ColumnsKeepTheirOwnLengthsAndTypeErrors) {
  // Column "b" has three rows and "a" has one. Rows 0 and 2 of "b" are both filled, so each column
  // is walked to its own length and not to that of the first.
  const Frame uneven({make_column("a", DType::INT64, {NoValue{}}),
                      make_column("b", DType::INT64, {NoValue{}, int64(2), NoValue{}})});
  const Frame result = fill_nulls(uneven, int64(0), std::nullopt);
  EXPECT_TRUE(cells_are(result.column(1), {int64(0), int64(2), int64(0)}));

  const Frame bad(
      {make_column("a", DType::INT64, {NoValue{}}), Column("bad", static_cast<DType>(7))});
  EXPECT_EQ(message_of<std::logic_error>(
                [&] { fill_nulls(bad, NoValue{}, std::vector<std::string>{"a"}); }),
            kColumnTypeInconsistency);  // the unselected copy runs the type test too
  // The fill value is converted before any cell: a tag without a type has no conversion.
  EXPECT_EQ(message_of<std::invalid_argument>(
                [&] { fill_nulls(Frame({bad.column(1)}), int64(1), std::nullopt); }),
            kFillIncompatible);
  Column tagless = make_column("x", DType::INT64, {NoValue{}});
  tagless.set_dtype(static_cast<DType>(7));  // no storage to append its rows to
  EXPECT_THROW(fill_nulls(Frame({tagless}), NoValue{}, std::nullopt), std::logic_error);
  // With no rows there is nothing to append, so the same unknown tag that throws above passes here
  // and the column is kept.
  EXPECT_EQ(fill_nulls(Frame({Column("empty", static_cast<DType>(7))}), NoValue{}, std::nullopt)
                .num_cols(),
            1u);
}

TEST(FillNullsTest, InconsistentColumnIsReadOnlyThroughItsValues) {
  // Null rows are known from the mask, so the mismatched string storage is not read and both rows
  // take the fill.
  Column all_null = make_column("a", DType::STRING, {NoValue{}, NoValue{}});
  all_null.set_dtype(DType::INT64);  // string storage under an INT64 tag
  const Frame filled = fill_nulls(Frame({all_null}), int64(4), std::nullopt);
  EXPECT_TRUE(cells_are(filled.column(0), {int64(4), int64(4)}));

  // Row 1 holds a value that must be kept, and reading it as INT64 from string storage throws.
  Column with_value = make_column("a", DType::STRING, {NoValue{}, text("x")});
  with_value.set_dtype(DType::INT64);
  EXPECT_THROW(fill_nulls(Frame({with_value}), int64(4), std::nullopt), std::logic_error);
}

}  // namespace
}  // namespace pelto
