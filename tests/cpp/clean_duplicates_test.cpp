// drop_duplicates and the row keys: policies, the exact row identity, and their errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "clean/drop_duplicates.h"
#include "clean/row_identity.h"
#include "clean/row_keys.h"
#include "clean_test_support.h"

namespace pelto {
namespace {

using namespace clean_test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The positions of the kept rows, read back from a row-number column.
Int64Vector kept_rows(const Frame& frame, const Subset& subset, const std::string& keep) {
  std::vector<Column> columns(frame.columns());
  Column positions("row", DType::INT64);
  for (std::uint64_t i = 0; i < frame.num_rows(); ++i) positions.push_back(int64(i));
  columns.push_back(std::move(positions));
  const Frame result = drop_duplicates(Frame(std::move(columns)), subset, keep);
  return std::get<Int64Vector>(result.column(result.num_cols() - 1).data());
}

Int64Vector rows(std::initializer_list<std::int64_t> positions) {
  return Int64Vector(positions);
}

TEST(DropDuplicatesTest, KeepPolicies) {
  const Frame frame({make_column("v", DType::STRING, {text("A"), text("B"), text("A")})});
  const std::vector<std::string> v{"v"};
  EXPECT_EQ(kept_rows(frame, v, "first"), rows({0, 1}));
  EXPECT_EQ(kept_rows(frame, v, "last"), rows({1, 2}));
  EXPECT_EQ(kept_rows(frame, v, "none"), rows({1}));

  const Frame groups({make_column("k", DType::INT64,
                                  {int64(1), int64(2), int64(1), int64(3), int64(2), int64(1)})});
  const std::vector<std::string> k{"k"};
  EXPECT_EQ(kept_rows(groups, k, "first"), rows({0, 1, 3}));
  EXPECT_EQ(kept_rows(groups, k, "last"), rows({3, 4, 5}));
  EXPECT_EQ(kept_rows(groups, k, "none"), rows({3}));
}

// Enough groups for the table of groups to grow several times while rows are looked up,
// against a plain reference: each value's first and last row and how often it occurs.
TEST(DropDuplicatesTest, ManyGroupsMatchAPlainReference) {
  constexpr std::int64_t kRows = 60000;
  Column key("key", DType::INT64);
  Column name("name", DType::STRING);
  std::map<std::int64_t, std::vector<std::int64_t>> rows_of;
  unsigned seed = 7;
  for (std::int64_t row = 0; row < kRows; ++row) {
    seed = seed * 1103515245u + 12345u;
    const std::int64_t value = (seed >> 8) % 20000;  // most values met about three times
    key.push_back(int64(value));
    const std::string tail = value % 3 == 0 ? " and a tail past the inline buffer" : "";
    name.push_back(CellValue{std::to_string(value) + tail});
    rows_of[value].push_back(row);
  }
  const Frame frame({key, name});
  Int64Vector first;
  Int64Vector last;
  Int64Vector once;
  for (const auto& [value, rows] : rows_of) {
    first.push_back(rows.front());
    last.push_back(rows.back());
    if (rows.size() == 1) once.push_back(rows.front());
  }
  for (Int64Vector* expected : {&first, &last, &once})
    std::sort(expected->begin(), expected->end());
  const Subset both = std::vector<std::string>{"key", "name"};
  EXPECT_EQ(kept_rows(frame, both, "first"), first);
  EXPECT_EQ(kept_rows(frame, both, "last"), last);
  EXPECT_EQ(kept_rows(frame, both, "none"), once);
}

TEST(DropDuplicatesTest, DoublesByValueTakeZerosAndNaNsAsOne) {
  const Frame frame({make_column("x", DType::FLOAT64, {0.0, -0.0, kNaN, -kNaN, 1.0, NoValue{}})});
  EXPECT_EQ(drop_duplicates(frame, std::nullopt, "first").num_rows(), 6u);  // exact: 0.0 != -0.0
  const Frame by_value =
      drop_duplicate_rows(frame, std::nullopt, "first", DoubleEquality::BY_VALUE);
  EXPECT_TRUE(cells_are(by_value.column(0), {0.0, kNaN, 1.0, NoValue{}}));
  const Frame last = drop_duplicate_rows(frame, std::nullopt, "last", DoubleEquality::BY_VALUE);
  EXPECT_TRUE(std::signbit(std::get<double>(last.column(0).at(0))));
}

TEST(DropDuplicatesTest, EmptySubsetMakesAllRowsEqual) {
  const Frame frame({make_column("v", DType::INT64, {int64(1), int64(2), int64(3)})});
  const std::vector<std::string> none;
  EXPECT_EQ(kept_rows(frame, none, "first"), rows({0}));
  EXPECT_EQ(kept_rows(frame, none, "last"), rows({2}));
  EXPECT_EQ(kept_rows(frame, none, "none"), rows({}));
  const Frame one({make_column("v", DType::INT64, {int64(1)})});
  EXPECT_EQ(kept_rows(one, none, "none"), rows({0}));
}

TEST(DropDuplicatesTest, OnlySubsetColumnsDecideAndWholeRowsAreKept) {
  const Frame frame({make_column("k", DType::STRING, {text("a"), text("a"), text("b")}),
                     make_column("x", DType::FLOAT64, {1.0, 2.0, 3.0})});
  const Frame result = drop_duplicates(frame, std::vector<std::string>{"k"}, "last");
  EXPECT_TRUE(cells_are(result.column(0), {text("a"), text("b")}));
  EXPECT_TRUE(cells_are(result.column(1), {2.0, 3.0}));
  EXPECT_EQ(drop_duplicates(frame, std::nullopt, "first").num_rows(), 3u);
}

struct IdentityCase {
  const char* what;
  Frame frame;
  std::size_t kept;
};

// Rows that print alike are not duplicates unless their values are equal.
std::vector<IdentityCase> identity_cases() {
  std::vector<IdentityCase> cases{
      {"close doubles", Frame({make_column("f", DType::FLOAT64, {1.0000001, 1.0000002})}), 2},
      {"signed zeros", Frame({make_column("f", DType::FLOAT64, {0.0, -0.0})}), 2},
      {"NaNs of one sign", Frame({make_column("f", DType::FLOAT64, {kNaN, std::nan("7"), kNaN})}),
       1},
      {"NaNs of two signs", Frame({make_column("f", DType::FLOAT64, {kNaN, -kNaN})}), 2},
      {"equal doubles", Frame({make_column("f", DType::FLOAT64, {0.1, 0.1})}), 1},
      {"null and empty text", Frame({make_column("s", DType::STRING, {NoValue{}, text("")})}), 2},
      {"nulls", Frame({make_column("s", DType::STRING, {NoValue{}, NoValue{}})}), 1},
      {"null and zero", Frame({make_column("i", DType::INT64, {NoValue{}, int64(0)})}), 2},
      {"null and false", Frame({make_column("b", DType::BOOL, {NoValue{}, false})}), 2},
      {"separator byte across columns",
       Frame({make_column("a", DType::STRING, {text("x\x1Fy"), text("x")}),
              make_column("b", DType::STRING, {text(""), text("y\x1F")})}),
       2},
      {"text split differently",
       Frame({make_column("a", DType::STRING, {text("ab"), text("a")}),
              make_column("b", DType::STRING, {text("c"), text("bc")})}),
       2},
      {"NULL_TYPE cells all read as null",
       Frame({make_column("z", DType::NULL_TYPE, {NoValue{}, int64(1)})}), 1},
  };
  return cases;
}

TEST(DropDuplicatesTest, OnlyTrueDuplicatesAreDropped) {
  for (const auto& c : identity_cases()) {
    EXPECT_EQ(drop_duplicates(c.frame, std::nullopt, "first").num_rows(), c.kept) << c.what;
  }
}

// Rows are grouped by their hashes and the groups then checked cell by cell; a failed check
// sends the rows to a grouping that compares cells. Both tell rows apart as the identity
// does: the second row is taken for the first only where they are true duplicates.
TEST(RowIdentityTest, GroupCheckAndGroupingByCellsFollowTheIdentity) {
  for (const auto& c : identity_cases()) {
    std::vector<const Column*> columns;
    for (const Column& column : c.frame.columns()) columns.push_back(&column);
    const RowIdentity identity(columns, 2);
    const bool duplicates = c.kept == 1;
    EXPECT_EQ(identity.same_as(std::vector<std::uint32_t>{0, 0}), duplicates) << c.what;
    EXPECT_EQ(identity.same_as(std::vector<std::uint64_t>{0, 0}), duplicates) << c.what;
    EXPECT_TRUE(identity.same_as(std::vector<std::uint32_t>{0, 1})) << c.what;
    EXPECT_EQ(first_rows<std::uint32_t>(identity, 2, false),
              (std::vector<std::uint32_t>{0, duplicates ? 0u : 1u}))
        << c.what;
  }
}

// The row keys that find duplicates across frames (pelto on Dask) group rows exactly as
// drop_duplicates does, and their keys tell groups apart byte for byte.
TEST(RowKeysTest, AgreeWithDropDuplicates) {
  for (const auto& c : identity_cases()) {
    for (const bool keep_last : {false, true}) {
      const DistinctRows distinct = distinct_rows(c.frame, std::nullopt, keep_last);
      Int64Vector chosen(distinct.rows);
      std::sort(chosen.begin(), chosen.end());
      // Over the frame's own columns: kept_rows adds one of row numbers.
      EXPECT_EQ(chosen, kept_rows(c.frame, c.frame.column_names(), keep_last ? "last" : "first"))
          << c.what;
      std::int64_t total = 0;
      for (const std::int64_t count : distinct.counts) total += count;
      EXPECT_EQ(total, static_cast<std::int64_t>(c.frame.num_rows())) << c.what;
      std::set<std::string_view> keys;
      for (std::size_t i = 0; i + 1 < distinct.offsets.size(); ++i) {
        const auto begin = static_cast<std::size_t>(distinct.offsets[i]);
        keys.insert(std::string_view(distinct.data)
                        .substr(begin, static_cast<std::size_t>(distinct.offsets[i + 1]) - begin));
      }
      EXPECT_EQ(keys.size(), distinct.rows.size()) << c.what;
    }
  }
}

// Keys of two frames grouped together: equal rows of different frames meet, and the smallest
// (largest) place wins.
TEST(RowKeysTest, GroupAcrossFrames) {
  const Frame first({make_column("v", DType::FLOAT64, {1.0, kNaN, -0.0})});
  const Frame second({make_column("v", DType::FLOAT64, {std::nan("3"), 1.0, 0.0})});
  const DistinctRows a = distinct_rows(first, std::nullopt, false);
  const DistinctRows b = distinct_rows(second, std::nullopt, false);
  std::vector<std::int64_t> offsets(a.offsets);
  for (std::size_t i = 1; i < b.offsets.size(); ++i)
    offsets.push_back(b.offsets[i] + static_cast<std::int64_t>(a.data.size()));
  const std::string data = a.data + b.data;
  std::vector<std::uint64_t> hashes(a.hashes);
  hashes.insert(hashes.end(), b.hashes.begin(), b.hashes.end());
  const std::vector<std::int64_t> places{0, 1, 2, 10, 11, 12};
  const std::vector<std::int64_t> counts(6, 1);
  const KeyRows keys{offsets, data, hashes, places, counts};
  const KeyGroups groups = group_keys(keys, false);
  EXPECT_EQ(groups.places, (std::vector<std::int64_t>{0, 1, 2, 12}));
  EXPECT_EQ(groups.counts, (std::vector<std::int64_t>{2, 2, 1, 1}));
  EXPECT_EQ(group_keys(keys, true).places, (std::vector<std::int64_t>{11, 10, 2, 12}));

  const std::vector<std::int64_t> bad_offsets{0, 1, static_cast<std::int64_t>(data.size()) + 1};
  EXPECT_THROW(
      group_keys({bad_offsets, data, {hashes.data(), 2}, {places.data(), 2}, {counts.data(), 2}},
                 false),
      std::invalid_argument);
  EXPECT_THROW(group_keys({offsets, data, hashes, places, {counts.data(), 5}}, false),
               std::invalid_argument);
}

TEST(DropDuplicatesTest, Errors) {
  const Frame frame({make_column("a", DType::INT64, {int64(1), int64(1)})});
  for (const char* keep : {"First", "NONE", "", "any"}) {
    EXPECT_EQ(
        message_of<std::invalid_argument>([&] { drop_duplicates(frame, std::nullopt, keep); }),
        kKeepInvalid);
  }
  // The subset is resolved before keep is looked at.
  EXPECT_EQ(message_of<std::out_of_range>(
                [&] { drop_duplicates(frame, std::vector<std::string>{"b"}, "bad"); }),
            "Column not found: b");
  const Frame input = frame;
  EXPECT_TRUE(frames_equal(frame, input));
  const Frame empty({Column("a", DType::INT64), Column("b", DType::STRING)});
  for (const char* keep : {"first", "last", "none"}) {
    const Frame result = drop_duplicates(empty, std::nullopt, keep);
    EXPECT_EQ(result.shape(), (std::pair<std::uint64_t, std::uint64_t>{0, 2}));
  }
}

// Every subset column is read at every row: one shorter than the first column fails, in the
// row-by-row order of reading (an inconsistent column fails at row 0).
TEST(DropDuplicatesTest, ColumnsOfDifferentLengths) {
  const Column three = make_column("a", DType::INT64, {int64(1), int64(1), int64(2)});
  const Column two = make_column("b", DType::INT64, {int64(5), int64(5)});
  const Column four = make_column("c", DType::STRING, {text("x"), text("y"), text("z"), text("w")});
  EXPECT_EQ(message_of<std::out_of_range>([&] {
              drop_duplicates(Frame({three, two}), std::nullopt, "first");
            }),
            kColumnIndexOutOfRange);
  // Outside the subset, a short column fails only when a kept row lies past its end.
  EXPECT_EQ(message_of<std::out_of_range>([&] {
              drop_duplicates(Frame({three, two}), std::vector<std::string>{"a"}, "first");
            }),
            kColumnIndexOutOfRange);
  const Column ends_repeated = make_column("a", DType::INT64, {int64(1), int64(2), int64(2)});
  const Frame within =
      drop_duplicates(Frame({ends_repeated, two}), std::vector<std::string>{"a"}, "first");
  EXPECT_TRUE(cells_are(within.column(1), {int64(5), int64(5)}));
  // Rows of longer columns past the first column's length are left out.
  const Frame longer = drop_duplicates(Frame({three, four}), std::nullopt, "first");
  EXPECT_TRUE(cells_are(longer.column(1), {text("x"), text("y"), text("z")}));
  Column bad = make_column("bad", DType::INT64, {int64(1), int64(1), int64(1)});
  bad.set_dtype(DType::STRING);
  EXPECT_EQ(message_of<std::logic_error>([&] {
              drop_duplicates(Frame({three, two, bad}), std::nullopt, "first");
            }),
            kColumnTypeInconsistency);
  EXPECT_EQ(drop_duplicates(Frame({Column("empty", DType::INT64), bad}), std::nullopt, "first")
                .num_rows(),
            0u);
}

}  // namespace
}  // namespace pelto
