// replace_values and profile_columns.
#include <gtest/gtest.h>

#include <cmath>

#include "clean/column_profile.h"
#include "clean/replace_values.h"
#include "clean_test_support.h"

namespace pelto {
namespace {

using namespace clean_test;

// Checks two operations on frames built from literal cells: replacing values by per-column lists
// of old and new cells, and summarising columns by nulls, distinct values, extremes and most
// frequent value. Replacement returns a new frame and leaves a column's storage shared when
// nothing in it matched. Profiles come back in column order, so the tests index them by position.
TEST(ReplaceValuesTest, ValuesNullsAndSharing) {
  const Frame frame({make_column("s", DType::STRING, {text("N/A"), text("a"), NoValue{}}),
                     make_column("x", DType::FLOAT64, {-0.0, NAN, 2.0}),
                     make_column("b", DType::BOOL, {true, false, NoValue{}})});
  const Frame replaced =
      replace_values(frame, {{"s", {{text("N/A"), NoValue{}}, {NoValue{}, text("none")}}},
                             {"x", {{0.0, 1.0}, {NAN, NoValue{}}}},
                             {"b", {{true, false}}}});
  // Each cell is replaced at most once: "N/A" becomes null and is not then caught by the
  // null-to-"none" pair.
  EXPECT_TRUE(cells_are(replaced.column(0), {NoValue{}, text("a"), text("none")}));
  // The key 0.0 matches the cell -0.0, and a NAN key matches a NaN cell although NaN != NaN.
  EXPECT_TRUE(cells_are(replaced.column(1), {1.0, NoValue{}, 2.0}));
  EXPECT_TRUE(cells_are(replaced.column(2), {false, false, NoValue{}}));
  const Frame unchanged = replace_values(frame, {{"s", {{text("zzz"), text("y")}}}});
  EXPECT_EQ(&std::get<StringVector>(unchanged.column(0).data()),
            &std::get<StringVector>(frame.column(0).data()));
  // An integer key cannot match in a string column and is refused.
  EXPECT_THROW(replace_values(frame, {{"s", {{int64(1), text("y")}}}}), std::invalid_argument);
}

// Chaining the pairs, or running the second listing over the first one's result, would carry "a"
// through "b" to "c".
TEST(ReplaceValuesTest, NameListedTwiceIsReplacedOnce) {
  const Frame frame({make_column("s", DType::STRING, {text("a"), text("b")})});
  const Frame replaced =
      replace_values(frame, {{"s", {{text("a"), text("b")}, {text("b"), text("c")}}},
                             {"s", {{text("a"), text("b")}, {text("b"), text("c")}}}});
  EXPECT_TRUE(cells_are(replaced.column(0), {text("b"), text("c")}));
}

TEST(ProfileColumnsTest, CountsExtremesTopAndTextShares) {
  const Frame frame(
      {make_column("s", DType::STRING,
                   {text("b"), text("NA"), text("a"), text("b"), NoValue{}, text(" na "),
                    text("2023-01-15"), text("1,000")}),
       make_column("x", DType::FLOAT64, {NAN, 2.0, -1.0, 2.0, NoValue{}, 5.0, 2.0, 5.0})});
  const auto profiles = profile_columns(frame);
  const ColumnProfile& s = profiles[0];
  EXPECT_EQ(s.nulls, 1u);
  EXPECT_EQ(s.distinct, 6u);
  // Text orders by bytes: the leading space sorts before the digits, capitals and small letters.
  EXPECT_TRUE(same_cell(s.min, text(" na ")));
  EXPECT_TRUE(same_cell(s.max, text("b")));
  EXPECT_TRUE(same_cell(s.top, text("b")));
  EXPECT_EQ(s.top_count, 2u);
  ASSERT_TRUE(s.text);
  EXPECT_EQ(s.text->numbers, 1u);
  EXPECT_EQ(s.text->dates, 1u);
  EXPECT_EQ(s.text->casts, 0u);
  using Counts = std::vector<std::pair<std::string, std::uint64_t>>;
  // Markers keep their spelling and spaces, so "NA" and " na " are counted apart.
  EXPECT_EQ(s.text->markers, (Counts{{"NA", 1}, {" na ", 1}}));
  const ColumnProfile& x = profiles[1];
  // NaN comes first in the column but must not become an extreme, which a minimum seeded with the
  // first cell would allow.
  EXPECT_TRUE(same_cell(x.min, -1.0));
  EXPECT_TRUE(same_cell(x.max, 5.0));
  EXPECT_TRUE(same_cell(x.top, 2.0));
  EXPECT_EQ(x.top_count, 3u);
  EXPECT_FALSE(x.text);
}

TEST(ProfileColumnsTest, EmptyAndNullColumns) {
  const Frame frame({Column("z", DType::NULL_TYPE, NoValue{}, NullMask(3, true)),
                     make_column("i", DType::INT64, {NoValue{}, NoValue{}, NoValue{}})});
  const auto profiles = profile_columns(frame);
  EXPECT_EQ(profiles[0].nulls, 3u);
  EXPECT_EQ(profiles[1].distinct, 0u);
  // With no value to report, the cells hold the null alternative.
  EXPECT_EQ(profiles[1].top.index(), CELL_NONE);
  EXPECT_EQ(profiles[1].min.index(), CELL_NONE);
}

}  // namespace
}  // namespace pelto
