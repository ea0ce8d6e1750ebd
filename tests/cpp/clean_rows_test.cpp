// Column subsets, row selection and drop_nulls.
#include <gtest/gtest.h>

#include "clean/drop_nulls.h"
#include "clean/take_rows.h"
#include "clean_test_support.h"

namespace pelto {
namespace {

using namespace clean_test;

Frame sample_frame() {
  return Frame({make_column("id", DType::INT64, {int64(1), int64(2), NoValue{}, int64(4)}),
                make_column("name", DType::STRING, {text("a"), NoValue{}, text("c"), text("")}),
                make_column("ok", DType::BOOL, {true, false, true, NoValue{}})});
}

TEST(ResolveSubsetTest, AbsentEmptyRepeatedAndUnknownNames) {
  const Frame frame = sample_frame();
  EXPECT_EQ(resolve_subset(frame, std::nullopt), (ColumnPositions{0, 1, 2}));
  EXPECT_EQ(resolve_subset(frame, std::vector<std::string>{}), ColumnPositions{});
  EXPECT_EQ(resolve_subset(frame, std::vector<std::string>{"ok", "id", "ok"}),
            (ColumnPositions{2, 0, 2}));
  EXPECT_EQ(message_of<std::out_of_range>([&] {
              resolve_subset(frame, std::vector<std::string>{"id", "missing", "other"});
            }),
            "Column not found: missing");
}

TEST(TakeRowsTest, ListedRowsInListOrderWithNullsKept) {
  const Frame taken = take_rows(sample_frame(), {3, 1, 1, 2});
  EXPECT_TRUE(cells_are(taken.column(0), {int64(4), int64(2), int64(2), NoValue{}}));
  EXPECT_TRUE(cells_are(taken.column(1), {text(""), NoValue{}, NoValue{}, text("c")}));
  EXPECT_TRUE(cells_are(taken.column(2), {NoValue{}, false, false, true}));
  EXPECT_EQ(taken.column_index("ok"), 2u);
}

TEST(TakeRowsTest, NullRowsStorePlaceholdersAndNullTypeRowsComeOutNull) {
  NullMask mask{false, true};
  const Frame frame({Column("n", DType::INT64, Int64Vector{7, 99}, mask),
                     Column("s", DType::STRING, StringVector{"x", "stale"}, mask),
                     make_column("z", DType::NULL_TYPE, {int64(5), NoValue{}})});
  const Frame taken = take_rows(frame, {0, 1});
  EXPECT_EQ(std::get<Int64Vector>(taken.column(0).data()), (Int64Vector{7, 0}));
  EXPECT_EQ(std::get<StringVector>(taken.column(1).data()), (StringVector{"x", ""}));
  EXPECT_EQ(taken.column(2).null_mask(), (NullMask{true, true}));
}

TEST(DropNullsTest, AnyTestedNullDropsTheRowAndOrderIsKept) {
  const Frame frame = sample_frame();
  const struct {
    Subset subset;
    std::vector<CellValue> ids;
  } cases[] = {
      {std::nullopt, {int64(1)}},
      {std::vector<std::string>{}, {int64(1), int64(2), NoValue{}, int64(4)}},
      {std::vector<std::string>{"name", "name"}, {int64(1), NoValue{}, int64(4)}},
      {std::vector<std::string>{"ok", "id"}, {int64(1), int64(2)}},
  };
  for (const auto& c : cases) {
    const Frame result = drop_nulls(frame, c.subset);
    EXPECT_TRUE(cells_are(result.column("id"), c.ids));
    EXPECT_EQ(result.column_names(), frame.column_names());
  }
  EXPECT_TRUE(frames_equal(frame, sample_frame()));  // the input is untouched
}

TEST(DropNullsTest, EmptyFramesAndNullTypeColumns) {
  EXPECT_EQ(drop_nulls(Frame(), std::nullopt).num_cols(), 0u);
  const Frame empty({Column("a", DType::FLOAT64), Column("b", DType::NULL_TYPE)});
  const Frame result = drop_nulls(empty, std::nullopt);
  EXPECT_EQ(result.shape(), (std::pair<std::uint64_t, std::uint64_t>{0, 2}));
  EXPECT_EQ(result.column(1).dtype(), DType::NULL_TYPE);

  const Frame with_nulls({make_column("a", DType::INT64, {int64(1), int64(2), int64(3)}),
                          make_column("z", DType::NULL_TYPE, {NoValue{}, int64(0), NoValue{}})});
  // Only the mask counts: the row whose NULL_TYPE mask entry is clear stays (and comes out null).
  const Frame kept = drop_nulls(with_nulls, std::nullopt);
  EXPECT_TRUE(cells_are(kept.column(0), {int64(2)}));
  EXPECT_EQ(kept.column(1).null_mask(), NullMask{true});
}

// Frames whose columns differ in length: the row count is the first column's length, a shorter
// column fails as reading its missing cell does, and a longer column's extra cells are dropped.
TEST(DropNullsTest, ColumnsOfDifferentLengths) {
  const Column three = make_column("a", DType::INT64, {int64(1), NoValue{}, int64(3)});
  const Column two = make_column("b", DType::STRING, {text("x"), text("y")});
  const Column five = make_column("c", DType::BOOL, {true, true, NoValue{}, false, true});

  const Frame longer({three, five});
  const Frame kept = drop_nulls(longer, std::vector<std::string>{"a"});
  EXPECT_TRUE(cells_are(kept.column(1), {true, NoValue{}}));

  const Frame shorter({three, two});
  EXPECT_EQ(message_of<std::out_of_range>([&] { drop_nulls(shorter, std::nullopt); }),
            kColumnIndexOutOfRange);
  // Tested alone, b is asked about row 2, which it does not hold.
  EXPECT_EQ(
      message_of<std::out_of_range>([&] { drop_nulls(shorter, std::vector<std::string>{"b"}); }),
      kColumnIndexOutOfRange);
  // A null in an earlier tested column drops the row before the short column is asked.
  const Frame null_first({make_column("a", DType::INT64, {int64(1), int64(2), NoValue{}}), two});
  const Frame result = drop_nulls(null_first, std::nullopt);
  EXPECT_TRUE(cells_are(result.column(1), {text("x"), text("y")}));
  // The first column shorter than the others: rows past it do not exist.
  const Frame first_short({two, three});
  EXPECT_TRUE(cells_are(drop_nulls(first_short, std::nullopt).column(1), {int64(1)}));
}

TEST(DropNullsTest, InconsistentColumnFailsOnlyWhenRowsAreTaken) {
  const Frame frame(
      {make_column("a", DType::INT64, {NoValue{}}), Column("bad", static_cast<DType>(7))});
  EXPECT_EQ(drop_nulls(frame, std::vector<std::string>{"a"}).num_rows(), 0u);
  const Frame taken(
      {make_column("a", DType::INT64, {int64(1)}), Column("bad", static_cast<DType>(7))});
  EXPECT_EQ(message_of<std::logic_error>([&] { drop_nulls(taken, std::vector<std::string>{"a"}); }),
            kColumnTypeInconsistency);
}

}  // namespace
}  // namespace pelto
