// Expression kernels, sort order and value counts over the module's storage.
#include "clean/expression_eval.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "clean/sort_rows.h"
#include "clean/value_counts.h"
#include "clean_test_support.h"

namespace pelto {
namespace {

using namespace clean_test;

// Runs expression trees, row filters, sorts and value counts over one four-row frame and compares
// the cells or row positions that come out. The helpers below build a tree from its leaves up, and
// evaluate_expression turns the tree into a named column. The frame has a null in each column and
// the value 5 twice in "n", so null handling and the order of equal rows both show in the results.
Frame sample_frame() {
  return Frame(
      {make_column("n", DType::INT64, {int64(5), NoValue{}, int64(-2), int64(5)}),
       make_column("s", DType::STRING, {text("b"), text("a"), NoValue{}, text("\xc3\xa4")}),
       make_column("ok", DType::BOOL, {true, NoValue{}, false, NoValue{}})});
}

ExpressionNode column(const std::string& name) {
  ExpressionNode node;
  node.op = ExpressionOp::COLUMN;
  node.name = name;
  return node;
}

// Leaves op untouched, so the trees built here rely on a default-made node being a literal.
ExpressionNode literal(CellValue value) {
  ExpressionNode node;
  node.literal = std::move(value);
  return node;
}

ExpressionNode binary(ExpressionOp op, const std::string& symbol, ExpressionNode left,
                      ExpressionNode right) {
  ExpressionNode node;
  node.op = op;
  node.symbol = symbol;
  node.children = {std::move(left), std::move(right)};
  return node;
}

// With "n" holding 5, null, -2, 5, the test against 0 gives true, null, false, true: a null
// operand makes the result null, not false.
TEST(ExpressionEvalTest, ComparisonWithALiteralKeepsNulls) {
  const Column result = evaluate_expression(
      sample_frame(), binary(ExpressionOp::COMPARE, ">", column("n"), literal(int64(0))), "r");
  EXPECT_TRUE(cells_are(result, {true, NoValue{}, false, true}));
}

// A null operand stands for an undecided truth value. The result is known only where the other
// side settles it: false AND null is false (row 2), true OR null is true (row 0), and the other
// rows stay null.
TEST(ExpressionEvalTest, AndOrAreThreeValued) {
  const auto against_null = [](ExpressionOp op) {
    return evaluate_expression(sample_frame(), binary(op, "", column("ok"), literal(NoValue{})),
                               "r");
  };
  EXPECT_TRUE(cells_are(against_null(ExpressionOp::AND), {NoValue{}, NoValue{}, false, NoValue{}}));
  EXPECT_TRUE(cells_are(against_null(ExpressionOp::OR), {true, NoValue{}, NoValue{}, NoValue{}}));
}

// Row 0 adds up to 2 without trouble, so the message must name row 1, counted from zero. A type
// mismatch is refused with a different exception type.
TEST(ExpressionEvalTest, OverflowNamesTheRowAndTypesAreChecked) {
  const Frame frame({make_column("n", DType::INT64,
                                 {int64(1), int64(std::numeric_limits<std::int64_t>::max())})});
  EXPECT_EQ(message_of<std::overflow_error>([&] {
              evaluate_expression(
                  frame, binary(ExpressionOp::ARITHMETIC, "+", column("n"), literal(int64(1))),
                  "r");
            }),
            "row 1: 9223372036854775807 + 1 is beyond int64");
  EXPECT_EQ(message_of<std::invalid_argument>([&] {
              evaluate_expression(
                  sample_frame(),
                  binary(ExpressionOp::COMPARE, "==", column("s"), literal(int64(1))), "r");
            }),
            "cannot compare string with int64");
}

TEST(ExpressionEvalTest, FilterKeepsOnlyTrueRows) {
  const Frame kept = filter_by_condition(sample_frame(), column("ok"));
  EXPECT_TRUE(cells_are(kept.column(0), {int64(5)}));
}

// The flag beside a name means descending, the last argument puts nulls last. Rows 0 and 3 both
// hold 5 and keep that order in both directions. In the final case rows 1 and 3 tie on a null
// "ok", so "n" descending decides: 5 in row 3 comes before the null in row 1.
TEST(SortRowsTest, StableWithNullsLastInEitherDirection) {
  EXPECT_EQ(sort_order(sample_frame(), {{"n", true}}, true), (RowPositions{0, 3, 2, 1}));
  EXPECT_EQ(sort_order(sample_frame(), {{"n", false}}, false), (RowPositions{1, 2, 0, 3}));
  EXPECT_EQ(sort_order(sample_frame(), {{"s", false}}, true), (RowPositions{1, 0, 3, 2}));
  EXPECT_EQ(sort_order(sample_frame(), {{"ok", false}, {"n", true}}, true),
            (RowPositions{2, 0, 3, 1}));
}

// Null occurs twice and leads with count 2. The values true and false tie at 1, and true, met
// first in row 0, comes first.
TEST(ValueCountsTest, MostFrequentFirstNullsAsOneValue) {
  const Frame counts = value_counts(sample_frame(), "ok", "count");
  EXPECT_TRUE(cells_are(counts.column(0), {NoValue{}, true, false}));
  EXPECT_TRUE(cells_are(counts.column(1), {int64(2), int64(1), int64(1)}));
}

}  // namespace
}  // namespace pelto
