// The text column's layout (views, blocks, validity), its builder, and gathers that share
// blocks and compact small selections of large ones.
#include "table/text_column.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/cpu_features.h"
#include "kernels/text_cells.h"
#include "table/inline_view_case.h"
#include "table/text_gather.h"
#include "table/text_join.h"
#include "text_column_support.h"

namespace pelto {
namespace {

using namespace text_column_testing;

// `count` texts of `width` bytes, each different.
Cells numbered_texts(std::size_t count, std::size_t width) {
  // Each text is its index in decimal padded with 'x', so index 7 at width 10 gives "7xxxxxxxxx".
  // resize would also cut digits off, so the width must hold the largest index for the texts to
  // stay different.
  Cells cells;
  for (std::size_t i = 0; i < count; ++i) {
    std::string text = std::to_string(i);
    text.resize(width, 'x');
    cells.emplace_back(text);
  }
  return cells;
}

TEST(TextColumnTest, ViewsInlineUpToTwelveBytesAndPointIntoBlocksBeyond) {
  // The lengths are 0, 3, 12, 13 and 40 bytes, so the third and fourth texts sit on either side of
  // the inline limit and the last two alone go to a block.
  const Cells cells = {"", "abc", "twelve bytes", "thirteen byte", std::string(40, 'q')};
  const TextColumn column = column_of(cells);
  ASSERT_EQ(column.size(), 5u);
  EXPECT_EQ(cells_of(column), cells);
  EXPECT_EQ(column.validity(), nullptr) << "no bitmap without nulls";
  EXPECT_EQ(column.null_count(), 0u);

  const auto views = column.views();
  EXPECT_TRUE(views[2].is_inline());
  // Twelve bytes are read although the text has three, so this checks the padding after "abc" too.
  // Views can then be compared by their bytes without looking at the length first.
  EXPECT_EQ(std::string(views[1].body.data(), 12), std::string("abc") + std::string(9, '\0'))
      << "inline bytes are zero-padded";
  EXPECT_EQ(std::string(views[0].body.data(), 12), std::string(12, '\0'));
  EXPECT_FALSE(views[3].is_inline());
  EXPECT_EQ(views[3].length, 13);
  // A view into a block still holds the first four bytes of its text in the body, beside the block
  // index and offset.
  EXPECT_EQ(std::string(views[3].body.data(), 4), "thir") << "the prefix";
  EXPECT_EQ(views[3].block(), 0);
  EXPECT_EQ(views[3].offset(), 0);
  // Texts lie back to back in the block with no terminator: the 13-byte text fills offsets 0 to
  // 12, so the 40-byte one starts at 13 and the block ends at 53.
  EXPECT_EQ(views[4].offset(), 13);
  ASSERT_EQ(column.blocks().size(), 1u);
  EXPECT_EQ(column.blocks()[0].size, 53) << "the block is trimmed to the bytes written";
}

TEST(TextColumnTest, NullsSetNoValidityBitAndHoldEmptyViews) {
  Cells cells;
  // 70 rows need a second 64-bit validity word, and rows 0, 3, ..., 69 are null, which makes 24
  // nulls.
  for (int i = 0; i < 70; ++i) {
    cells.push_back(i % 3 == 0 ? std::nullopt
                               : std::optional<std::string>("row " + std::to_string(i)));
  }
  const TextColumn column = column_of(cells);
  EXPECT_EQ(cells_of(column), cells);
  EXPECT_EQ(column.null_count(), 24u);
  ASSERT_NE(column.validity(), nullptr);
  const auto& bits = *column.validity();
  ASSERT_EQ(bits.size(), 2u);
  // Rows 0 and 3 are null and rows 1 and 2 are valid, so the low four bits read 0110 with row 0 on
  // the right.
  EXPECT_EQ(bits[0] & 0xF, 0b0110u) << "least significant bit first, set = valid";
  EXPECT_EQ(column.views()[0].length, 0);
}

TEST(TextColumnTest, EmptyColumnHasNoViewsOrBlocks) {
  const TextColumn column = column_of({});
  EXPECT_EQ(column.size(), 0u);
  EXPECT_TRUE(column.blocks().empty());
  // Gathering no rows from a column without blocks has nothing to look up and must give an empty
  // column.
  EXPECT_EQ(take_text(column, {}).size(), 0u);
}

TEST(TextColumnTest, MillionsOfBytesFillAHandfulOfGrowingBlocks) {
  const Cells cells = numbered_texts(1'000'000, 30);
  const TextColumn column = column_of(cells);
  // 30 bytes a text is past the inline limit, so the whole 30,000,000 bytes go to blocks. Few
  // blocks matter because gathers carry the block list along with the views.
  EXPECT_LE(column.blocks().size(), 8u);
  EXPECT_EQ(column.block_bytes(), 30'000'000u);
  for (std::size_t row : {0, 1, 499'999, 999'999}) EXPECT_EQ(column.text(row), *cells[row]);

  TextColumnBuilder known_size;
  // The reservation has to come before the first append, as it sizes the block that the texts then
  // fill.
  known_size.reserve_bytes(30'000'000);
  for (const auto& cell : cells) known_size.append(*cell);
  EXPECT_EQ(known_size.finish().blocks().size(), 1u) << "a known total is one block";
}

TEST(TextColumnTest, CellsViewMeetsTheKernelConcept) {
  const TextColumn column = column_of({"a", std::nullopt, "long enough to leave the view"});
  // The cells object wraps the column and answers by row. Row 2 is 29 bytes long, so its text is
  // read through a block and not from the view itself.
  const TextColumnCells cells(column);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_FALSE(cells.is_null(0));
  EXPECT_TRUE(cells.is_null(1));
  EXPECT_EQ(cells.text(2), "long enough to leave the view");
}

// Gathers against a plain reference over the cells, with nulls and long and short texts.
// The register version of the inline views' case change against the word version, and both
// against the texts' own ASCII case: batches of short ASCII texts, with now and then a view
// that stops them (a long text, a byte past ASCII, a negative length).
TEST(InlineViewCaseTest, VersionsAgreeAndStopAtTheFirstOtherView) {
  // The fixed seed gives the same batches on each run, so a failure can be repeated.
  std::mt19937 random(20270104);
  const std::string letters = "aZqM09-_ xy";
  for (int round = 0; round < 3000; ++round) {
    TextView views[kViewCaseBatch];
    // The count runs from 0 to kViewCaseBatch inclusive, which covers both the empty and the full
    // batch.
    const std::size_t count = random() % (kViewCaseBatch + 1);
    for (std::size_t i = 0; i < count; ++i) {
      std::string text;
      // Sizes from 0 to 12 stay within the inline limit, so a view made here can be converted
      // unless the switch below spoils it.
      const std::size_t size = random() % 13;
      for (std::size_t j = 0; j < size; ++j) text += letters[random() % letters.size()];
      views[i] = TextView::inline_text(text);
      switch (random() % 24) {
        case 0:
          views[i] = TextView::in_block("a text in a block", 0, 0);
          break;
        case 1:
          // The index stays below the text's size, so the byte lands in the text and not in its
          // padding. An empty text has no such place and is left as it was.
          if (size > 0) views[i].body[random() % size] = '\xC3';
          break;
        case 2:
          views[i].length = -1;
          break;
        default:
          break;
      }
    }
    // The first letter names the range to change: 'A' turns capitals into small letters and 'a'
    // does the reverse, 26 letters from there on.
    for (const unsigned char first_letter : {'A', 'a'}) {
      TextView expected[kViewCaseBatch];
      const ViewCaseBatch portable =
          convert_inline_views_portable(views, count, first_letter, expected);
      // The reference walks the views until one cannot be converted. The index it stops at must
      // equal the converted count, and changed covers just the views before it.
      std::size_t stop = 0;
      bool changed = false;
      for (; stop < count; ++stop) {
        const TextView& view = views[stop];
        // The negative length is tested before the cast to size_t below, where -1 would become an
        // enormous size.
        if (view.length < 0 || !view.is_inline()) break;
        const std::string text(view.body.data(), static_cast<std::size_t>(view.length));
        if (std::any_of(text.begin(), text.end(), [](char c) { return c < 0; })) break;
        std::string cased = text;
        for (char& c : cased) {
          // ASCII letters differ from their other case in bit 0x20 alone: 'Z' is 0x5A and 'z' is
          // 0x7A. The range check keeps digits, spaces and '_' out of the flip.
          if (c >= static_cast<char>(first_letter) && c < static_cast<char>(first_letter + 26))
            c ^= 0x20;
        }
        changed = changed || cased != text;
        EXPECT_EQ(std::string(expected[stop].body.data(), cased.size()), cased);
        EXPECT_EQ(expected[stop].length, view.length);
      }
      EXPECT_EQ(portable.converted, stop);
      EXPECT_EQ(portable.changed, changed);
      // The word version has been checked against the reference by now, so a processor without
      // these instructions skips just the comparison of the two versions.
      if (!cpu_has_avx512_bytes()) continue;
      TextView found[kViewCaseBatch];
      const ViewCaseBatch vector = convert_inline_views_avx512(views, count, first_letter, found);
      // This must stop the test on a mismatch, since the loop below uses the count for both
      // arrays. Output past the converted count is not compared.
      ASSERT_EQ(vector.converted, portable.converted);
      EXPECT_EQ(vector.changed, portable.changed);
      for (std::size_t i = 0; i < vector.converted; ++i) {
        EXPECT_TRUE(same_view_bytes(found[i], expected[i])) << i;
      }
    }
  }
}

TEST(TextGatherTest, TakeFilterAndSliceMatchTheReference) {
  std::mt19937 random(7);
  Cells cells;
  for (int i = 0; i < 500; ++i) {
    // A quarter of the rows are null, a quarter are texts of 0 to 12 bytes that fit in the view,
    // and half have 0 to 39 bytes and fall on both sides of the limit.
    const int kind = static_cast<int>(random() % 4);
    if (kind == 0) {
      cells.emplace_back();
    } else {
      cells.emplace_back(std::string(random() % (kind == 1 ? 13 : 40), 'a' + i % 26));
    }
  }
  const TextColumn column = column_of(cells);

  std::vector<std::uint64_t> rows;
  // 700 draws from 500 rows must repeat some row, and they come in no order, so the gather cannot
  // rely on rising or distinct rows.
  for (int i = 0; i < 700; ++i) rows.push_back(random() % cells.size());
  Cells taken;
  for (const auto row : rows) taken.push_back(cells[row]);
  EXPECT_EQ(cells_of(take_text(column, rows)), taken);

  // The filter takes a pointer to plain bools and a length, which std::vector<bool> cannot give
  // because it packs its bits.
  std::unique_ptr<bool[]> mask(new bool[cells.size()]);
  Cells kept;
  for (std::size_t row = 0; row < cells.size(); ++row) {
    mask[row] = random() % 2 == 0;
    if (mask[row]) kept.push_back(cells[row]);
  }
  const TextColumn filtered = filter_text(column, {mask.get(), cells.size()});
  EXPECT_EQ(cells_of(filtered), kept);
  EXPECT_EQ(filtered.null_count(),
            static_cast<std::uint64_t>(std::count(kept.begin(), kept.end(), std::nullopt)));

  // Bounds past the end are cut to the 500 rows: 490..900 gives the last ten rows and 600..700
  // gives none.
  for (const auto& [start, stop] : {std::pair<std::uint64_t, std::uint64_t>{3, 400},
                                    {0, 10},
                                    {490, 900},
                                    {600, 700},
                                    {0, 500}}) {
    const Cells expected(cells.begin() + std::min<std::uint64_t>(start, 500),
                         cells.begin() + std::min<std::uint64_t>(stop, 500));
    EXPECT_EQ(cells_of(slice_text(column, start, stop)), expected) << start << ".." << stop;
  }
}

TEST(TextGatherTest, GathersShareBlocksAndCopyOnlyViews) {
  const TextColumn column = column_of(numbered_texts(1000, 20));
  // Row 5 is taken twice and the order goes backwards, yet both need nothing more than copied
  // views onto the same bytes.
  const std::vector<std::uint64_t> rows = {5, 5, 999, 0};
  const TextColumn taken = take_text(column, rows);
  ASSERT_EQ(taken.blocks().size(), column.blocks().size());
  EXPECT_EQ(taken.blocks()[0].bytes.get(), column.blocks()[0].bytes.get()) << "bytes shared";
  EXPECT_NE(taken.views().data(), column.views().data());

  // 990 of the 1000 rows remain, so the slice points into the column's own views, ten further on.
  const TextColumn most = slice_text(column, 10, 1000);
  EXPECT_EQ(most.views().data(), column.views().data() + 10) << "a large slice reads in place";
  const TextColumn few = slice_text(column, 10, 20);
  EXPECT_NE(few.views().data(), column.views().data() + 10) << "a small one copies its views";
  EXPECT_EQ(few.blocks()[0].bytes.get(), column.blocks()[0].bytes.get());
}

// A selection keeping under a quarter of at least 1 MiB of block bytes copies what it keeps.
TEST(TextGatherTest, SmallSelectionsOfLargeBlocksAreCompacted) {
  const Cells cells = numbered_texts(20'000, 100);  // 2 MB
  const TextColumn column = column_of(cells);
  const auto shares = [&](const TextColumn& result) {
    // Comparing the first block's address is enough to tell shared bytes from compacted ones.
    // front() needs at least one block, which these 100-byte texts provide.
    return result.blocks().front().bytes.get() == column.blocks().front().bytes.get();
  };

  std::unique_ptr<bool[]> mask(new bool[cells.size()]);
  for (std::size_t row = 0; row < cells.size(); ++row) mask[row] = row % 10 == 0;
  // One row in ten keeps 200,000 of 2,000,000 bytes, which is below a quarter, so the kept texts
  // move to new blocks. Result row 3 is source row 30.
  const TextColumn sparse = filter_text(column, {mask.get(), cells.size()});
  EXPECT_FALSE(shares(sparse));
  EXPECT_EQ(sparse.block_bytes(), 200'000u);
  EXPECT_EQ(sparse.text(3), *cells[30]);

  for (std::size_t row = 0; row < cells.size(); ++row) mask[row] = row % 2 == 0;
  EXPECT_TRUE(shares(filter_text(column, {mask.get(), cells.size()}))) << "half is kept shared";
  EXPECT_FALSE(shares(slice_text(column, 0, 10))) << "head of a large column";

  // The whole column holds 100,000 bytes, so even a slice of 200 bytes goes on sharing the block.
  const TextColumn small = column_of(numbered_texts(1000, 100));  // under the threshold
  EXPECT_EQ(slice_text(small, 0, 2).blocks().front().bytes.get(),
            small.blocks().front().bytes.get());
}

// Joined pieces keep every piece's blocks as they are (the same bytes, not copies) and only
// rebase their views' block indexes; inline cells, nulls and empty pieces join too.
TEST(TextJoinTest, JoinedPiecesShareTheirBlocksAndRebaseTheirViews) {
  const Cells first = numbered_texts(3000, 200);  // more than one block
  const Cells second = {std::nullopt, "short", "a text longer than twelve bytes", ""};
  const Cells third = numbered_texts(50, 30);
  // The empty column in the middle adds neither rows nor blocks, so the pieces after it must still
  // get the right block indexes.
  const std::vector<TextColumn> pieces = {column_of(first), column_of({}), column_of(second),
                                          column_of(third)};
  // With one block in the first piece, a join that added the piece's number instead of its block
  // count could still pass.
  ASSERT_GT(pieces[0].blocks().size(), 1U);
  const TextColumn joined = join_text_columns(pieces);

  Cells expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  expected.insert(expected.end(), third.begin(), third.end());
  EXPECT_EQ(cells_of(joined), expected);
  EXPECT_EQ(joined.null_count(), 1U);
  std::vector<const char*> piece_blocks;
  for (const TextColumn& piece : pieces)
    for (const TextBlock& block : piece.blocks()) piece_blocks.push_back(block.bytes.get());
  std::vector<const char*> joined_blocks;
  for (const TextBlock& block : joined.blocks()) joined_blocks.push_back(block.bytes.get());
  // Equal address lists show at once that the blocks were not copied, kept the order of the pieces
  // and gained no extra block.
  EXPECT_EQ(joined_blocks, piece_blocks);
}

// The threaded read copies the pieces of a column on several threads, in any order.
TEST(TextJoinTest, PiecesCopiedOnThreadsInAnyOrderJoinAsInOrder) {
  std::vector<TextColumn> pieces;
  Cells expected;
  for (std::size_t p = 0; p < 6; ++p) {
    // Row counts that are no multiple of 64 make neighbouring pieces meet inside one validity
    // word: 70000 is 1093 words and 48 bits, so piece 1 begins in the middle of a word that piece
    // 0 also uses.
    Cells cells = numbered_texts(70000 + p, 40);  // views over 1 MiB: populated apart
    cells[p] = std::nullopt;
    expected.insert(expected.end(), cells.begin(), cells.end());
    pieces.push_back(column_of(cells));
  }
  TextJoin join(pieces);
  {
    std::vector<std::jthread> threads;
    // Threads start from the last piece down. The jthreads join when the enclosing braces close,
    // so the copies are complete before finish is called.
    for (std::size_t p = pieces.size(); p-- > 0;)
      threads.emplace_back([&join, p] { join.copy_piece(p); });
  }
  const TextColumn joined = join.finish();
  EXPECT_EQ(cells_of(joined), expected);
  EXPECT_EQ(joined.null_count(), pieces.size());
}

TEST(TextJoinTest, NullColumnsAndPiecesWithoutNullsJoin) {
  const std::vector<TextColumn> pieces = {column_of({"x", "y"}), null_text_column(3)};
  const TextColumn joined = join_text_columns(pieces);
  EXPECT_EQ(cells_of(joined), (Cells{"x", "y", std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(joined.null_count(), 3U);
  const std::vector<TextColumn> no_nulls = {column_of({"x"}), column_of({"y"})};
  // A join of pieces without nulls must not create a bitmap, as a null pointer is how a column
  // says it has no nulls.
  EXPECT_EQ(join_text_columns(no_nulls).validity(), nullptr);
  EXPECT_EQ(join_text_columns({}).size(), 0U);
}

}  // namespace
}  // namespace pelto
