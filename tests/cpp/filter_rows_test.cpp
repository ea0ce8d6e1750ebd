// Row selection by mask, bool column and range.
#include "clean/filter_rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "clean/named_columns.h"
#include "clean_test_support.h"

namespace pelto {
namespace {

using namespace clean_test;

// Selects rows of small frames by mask, by bool column and by range, and compares the kept cells
// with the expected ones. The fixed frame has a null in each column, so a kept null can be told
// apart from a dropped row. Larger made-up tables cover lengths where packed bits cross byte and
// word ends, with a plain loop as the reference for random masks.
Frame sample_frame() {
  return Frame({make_column("id", DType::INT64, {int64(1), int64(2), NoValue{}, int64(4)}),
                make_column("name", DType::STRING, {text("a"), NoValue{}, text("c"), text("d")}),
                make_column("ok", DType::BOOL, {true, NoValue{}, true, false})});
}

TEST(FilterRowsTest, KeepsMaskedRowsInOrder) {
  const bool mask[] = {true, false, true, false};
  const Frame kept = filter_rows(sample_frame(), mask);
  EXPECT_TRUE(cells_are(kept.column(0), {int64(1), NoValue{}}));
  EXPECT_TRUE(cells_are(kept.column(1), {text("a"), text("c")}));
}

// The addresses are compared, not the contents: when no row is dropped, the result must hold the
// very same string storage as the source. A mask of another length than the table is refused.
TEST(FilterRowsTest, AllTrueSharesColumnsAndWrongLengthIsAnError) {
  const Frame frame = sample_frame();
  const bool all[] = {true, true, true, true};
  const Frame kept = filter_rows(frame, all);
  EXPECT_EQ(&std::get<StringVector>(kept.column(1).data()),
            &std::get<StringVector>(frame.column(1).data()));
  const bool three[] = {true, false, true};
  EXPECT_EQ(message_of<std::invalid_argument>([&] { filter_rows(frame, three); }),
            "filter mask has 3 values for a table of 4 rows");
}

// Masks of every length around the packing's eight-row steps and word ends, against the
// row-by-row selection; columns with and without nulls, short and heap-held strings.
TEST(FilterRowsTest, RandomMasksKeepWhatARowByRowLoopKeeps) {
  std::mt19937_64 random(20261216);
  for (const std::size_t rows : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 203u}) {
    std::vector<CellValue> ids, texts, flags;
    for (std::size_t i = 0; i < rows; ++i) {
      ids.push_back(int64(static_cast<std::int64_t>(i)));
      texts.emplace_back(NoValue{});
      // Lengths run from 0 to 29, so some texts are empty without being null, and the two must
      // stay distinct after filtering.
      if (random() % 4 != 0) texts.back() = std::string(random() % 30, 'a');
      flags.emplace_back(NoValue{});
      if (random() % 3 != 0) flags.back() = random() % 2 == 0;
    }
    const Frame frame({make_column("id", DType::INT64, ids),
                       make_column("text", DType::STRING, texts),
                       make_column("flag", DType::BOOL, flags)});
    // A std::vector<bool> packs its bits and has no bool array to view, so the mask lives in a
    // plain array that a span can cover.
    std::unique_ptr<bool[]> mask(new bool[rows]);
    std::vector<CellValue> kept_ids, kept_texts, kept_flags;
    for (std::size_t i = 0; i < rows; ++i) {
      mask[i] = random() % 2 == 0;
      if (!mask[i]) continue;
      // The reference result grows in row order from the same cells the frame was built from,
      // nulls included.
      kept_ids.push_back(ids[i]);
      kept_texts.push_back(texts[i]);
      kept_flags.push_back(flags[i]);
    }
    const Frame kept = filter_rows(frame, std::span<const bool>(mask.get(), rows));
    EXPECT_TRUE(cells_are(kept.column(0), kept_ids)) << rows;
    EXPECT_TRUE(cells_are(kept.column(1), kept_texts)) << rows;
    EXPECT_TRUE(cells_are(kept.column(2), kept_flags)) << rows;
  }
}

// The flags are true, null, true, false, so rows 0 and 2 stay. Row 2 has a null id, which does not
// matter to the choice. A column of the wrong type and an unknown name raise different exceptions.
TEST(FilterByColumnTest, NullKeepsNoRowAndOtherTypesAreRefused) {
  const Frame kept = filter_by_column(sample_frame(), "ok");
  EXPECT_TRUE(cells_are(kept.column(0), {int64(1), NoValue{}}));
  EXPECT_EQ(message_of<std::invalid_argument>([] { filter_by_column(sample_frame(), "id"); }),
            "column 'id' is int64, not bool");
  EXPECT_THROW(filter_by_column(sample_frame(), "nope"), UnknownColumn);
}

TEST(FilterByColumnTest, WordBoundariesOfLongColumns) {
  Column flags("f", DType::BOOL);
  Column ids("i", DType::INT64);
  for (int i = 0; i < 200; ++i) {
    // Flags repeat true, null, false, so true and null both occur in many positions of the 64-bit
    // words.
    flags.push_back(i % 3 == 0 ? CellValue(true) : i % 3 == 1 ? CellValue(NoValue{}) : false);
    ids.push_back(std::int64_t{i});
  }
  const Frame kept = filter_by_column(Frame({ids, flags}), "f");
  // True falls on 0, 3, up to 198, which is 67 rows; the last kept one, at position 66, carries
  // the id 66 * 3 = 198.
  ASSERT_EQ(kept.num_rows(), 67u);
  EXPECT_EQ(std::get<std::int64_t>(kept.column(0).at(66)), 198);
}

// The end is exclusive: 1 to 3 gives rows 1 and 2. An end of 100 is cut to 4, leaving two rows
// from 2 on. A start past the table or beyond the end gives no rows and no error.
TEST(TakeRangeTest, ClampsToTheRowCount) {
  const Frame frame = sample_frame();
  EXPECT_TRUE(cells_are(take_range(frame, 1, 3).column(1), {NoValue{}, text("c")}));
  EXPECT_EQ(take_range(frame, 2, 100).num_rows(), 2u);
  EXPECT_EQ(take_range(frame, 7, 9).num_rows(), 0u);
  EXPECT_EQ(take_range(frame, 3, 1).num_rows(), 0u);
  EXPECT_EQ(take_range(frame, 0, 4).column(2).dtype(), DType::BOOL);
}

}  // namespace
}  // namespace pelto
