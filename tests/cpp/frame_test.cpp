// Frame: the name index rule, lookups, row count, clone and memory figures.
#include "core/frame.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pelto {
namespace {

// Builds small frames and checks how they resolve names, count rows, clone themselves and add up
// memory. Columns come from a helper that appends the numbers 0, 1, 2 and so on, so tests choose
// just a name, a type and a length. Several frames repeat a name or mix lengths on purpose, which
// fixes what a frame accepts and which column then decides the answer.
Column filled(const std::string& name, DType type, int rows) {
  Column column(name, type);
  for (int i = 0; i < rows; ++i) column.push_back(std::int64_t{i});
  return column;
}

// Catches std::out_of_range alone; another exception type leaves the helper and fails the calling
// test. The fixed text at the end keeps a missing throw from matching an expected message.
template <class Call>
std::string message_of(Call call) {
  try {
    call();
  } catch (const std::out_of_range& e) {
    return e.what();
  }
  return "no exception";
}

TEST(FrameTest, EmptyFrame) {
  const Frame frame;
  EXPECT_EQ(frame.shape(), std::make_pair(std::uint64_t{0}, std::uint64_t{0}));
  EXPECT_TRUE(frame.column_names().empty());
  EXPECT_TRUE(frame.dtypes().empty());
  EXPECT_EQ(frame.memory_usage(), sizeof(Frame));
  EXPECT_EQ(message_of([&] { frame.column(0); }), "Column index out of range");
  EXPECT_EQ(message_of([&] { frame.column_index("a"); }), "Column not found: a");
  EXPECT_EQ(message_of([&] { frame.column("price"); }), "Column not found: price");
}

// Lengths are not checked against each other. Columns of 3 and 5 rows count as 3, an empty first
// column gives 0 although the second has 4, and adding one of 10 changes nothing.
TEST(FrameTest, RowCountIsTheFirstColumnsLength) {
  Frame frame({filled("a", DType::INT64, 3), filled("b", DType::INT64, 5)});
  EXPECT_EQ(frame.shape(), std::make_pair(std::uint64_t{3}, std::uint64_t{2}));
  Frame empty_first({filled("a", DType::INT64, 0), filled("b", DType::INT64, 4)});
  EXPECT_EQ(empty_first.num_rows(), 0u);
  frame.add_column(filled("c", DType::INT64, 10));
  EXPECT_EQ(frame.num_rows(), 3u);
}

// "a" stands at positions 0 and 2, and the name leads to 2. The dtypes map is keyed by name, so
// three columns give two entries, with the type of the last "a".
TEST(FrameTest, LastColumnOfANameWins) {
  Frame frame(
      {filled("a", DType::INT64, 1), filled("b", DType::STRING, 1), filled("a", DType::BOOL, 1)});
  EXPECT_EQ(frame.num_cols(), 3u);
  EXPECT_EQ(frame.column_names(), (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_EQ(frame.column_index("a"), 2u);
  EXPECT_EQ(&frame.column("a"), &frame.column(2));
  const auto types = frame.dtypes();
  EXPECT_EQ(types.size(), 2u);
  EXPECT_EQ(types.at("a"), "bool");
  EXPECT_EQ(types.at("b"), "string");

  // Adding a column must move an existing name to the new position at once; the older "b" can then
  // be had by position only.
  frame.add_column(filled("b", DType::FLOAT64, 1));
  EXPECT_EQ(frame.column_index("b"), 3u);
  EXPECT_EQ(frame.column(1).dtype(), DType::STRING);  // earlier namesake still reachable
  EXPECT_TRUE(frame.has_column("b"));
  EXPECT_FALSE(frame.has_column("B"));
}

TEST(FrameTest, NullTypeColumnIsNamedNull) {
  Frame frame({Column("z", DType::NULL_TYPE)});
  EXPECT_EQ(frame.dtypes().at("z"), "null");
}

TEST(FrameTest, CloneSharesNothingAndRebuildsTheIndex) {
  Frame source({filled("a", DType::INT64, 2), filled("a", DType::FLOAT64, 2)});
  Frame copy = source.clone();
  // Growing the copy to 3 rows must leave the source at 2, which would fail if the clone shared
  // its storage.
  copy.mutable_column(0).push_null();
  EXPECT_EQ(source.column(0).size(), 2u);
  EXPECT_EQ(copy.column(0).size(), 3u);
  EXPECT_EQ(copy.column_index("a"), 1u);
  EXPECT_EQ(source.memory_usage(),
            sizeof(Frame) + source.column(0).memory_usage() + source.column(1).memory_usage());
}

// Changing the tag leaves the int64 storage in place, so the two disagree. Cloning and measuring
// look at the storage and throw, while dtypes reads the tag alone and still answers.
TEST(FrameTest, CloneRunsTheTypeTest) {
  Column bad = filled("a", DType::INT64, 1);
  bad.set_dtype(DType::STRING);
  Frame frame({bad});
  EXPECT_THROW(frame.clone(), std::logic_error);
  EXPECT_THROW(frame.memory_usage(), std::logic_error);
  EXPECT_EQ(frame.dtypes().at("a"), "string");
}

}  // namespace
}  // namespace pelto
