// TableData: round trips with the module's Frame, logical types, row selection against the
// module's own gathers, and Arrow export and import of its text (string_view in place,
// large_string copied, both adopted back without copying bytes).
#include "table/table_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>
#include <thread>

#include "clean/filter_rows.h"
#include "clean/take_rows.h"
#include "interop/table_export.h"
#include "interop/table_import.h"
#include "interop_test_support.h"
#include "table/bit_compaction.h"

namespace pelto {
namespace {

// These tests mostly follow one path: build a Frame, turn it into a TableData, apply one
// operation, convert back with to_frame, and compare with a Frame the module's own functions
// produced. random_frame supplies the data and expect_same_frames the comparison, so a wrong row,
// null or name shows up as a cell mismatch. The Arrow tests put an export and a TableImporter
// between the two ends, and also compare buffer addresses, since equal cells alone cannot show
// that bytes were shared. Hand-built views at the end test which imports are refused and with what
// message.
Column column_of(const std::string& name, DType type, const std::vector<CellValue>& cells) {
  Column column(name, type);
  for (const CellValue& cell : cells) column.push_back(cell);
  return column;
}

// Every storage type with nulls; text short, on the 12-byte edge, long and empty.
Frame random_frame(std::size_t rows, unsigned seed) {
  // A fixed seed gives the same frame on every run, so a failing row can be reproduced.
  std::mt19937 random(seed);
  Column ints("i", DType::INT64), floats("f", DType::FLOAT64), bools("b", DType::BOOL),
      texts("s", DType::STRING), nulls("n", DType::NULL_TYPE), more("s", DType::STRING);
  for (std::size_t row = 0; row < rows; ++row) {
    // One draw decides the null for both the integer and the first text column, so these two are
    // null in the same rows. Floats and booleans draw their own.
    const bool null = random() % 5 == 0;
    ints.push_back(null ? CellValue{} : CellValue{static_cast<std::int64_t>(random() % 1000)});
    floats.push_back(random() % 7 == 0 ? CellValue{} : CellValue{random() / 7.0});
    bools.push_back(random() % 6 == 0 ? CellValue{} : CellValue{random() % 2 == 0});
    // Lengths run from 0 to 29, so one column mixes empty texts, texts short enough to sit inside
    // a view, and texts that need a block.
    texts.push_back(null ? CellValue{} : CellValue{std::string(random() % 30, 'a' + row % 26)});
    // Lengths of 11, 12 and 13 straddle the 12 bytes a view holds inline. This column has no
    // nulls.
    more.push_back(CellValue{std::string(11 + random() % 3, 'z')});
    nulls.push_null();
  }
  // The order matters to the tests below: they read the first text column as column 2 and expect
  // the storage order "ifsbns". Columns 2 and 5 share the name "s" on purpose, so a lookup by name
  // could not tell them apart.
  return Frame({ints, floats, texts, bools, nulls, more});
}

// Fatal assertions need a void function, and they leave only this helper: the calling test goes on
// after a mismatch.
void expect_same_frames(const Frame& actual, const Frame& expected) {
  ASSERT_EQ(actual.num_cols(), expected.num_cols());
  ASSERT_EQ(actual.num_rows(), expected.num_rows());
  for (std::size_t c = 0; c < expected.num_cols(); ++c) {
    const Column& a = actual.column(c);
    const Column& e = expected.column(c);
    ASSERT_EQ(a.name(), e.name());
    ASSERT_EQ(a.dtype(), e.dtype());
    // Cells are compared through at(), which covers values and nulls but not whatever value is
    // stored beneath a null.
    for (std::uint64_t row = 0; row < e.size(); ++row) {
      ASSERT_EQ(a.at(row), e.at(row)) << "column " << e.name() << " row " << row;
    }
  }
}

TEST(TableDataTest, FrameRoundTripKeepsCellsAndSharesValueStorage) {
  const Frame frame = random_frame(300, 1);
  const TableData table = TableData::from_frame(frame);
  EXPECT_EQ(table.num_rows(), 300u);
  EXPECT_EQ(table.column_names(), frame.column_names()) << "repeated names stay";
  expect_same_frames(table.to_frame(), frame);
  // Comparing addresses of the two vectors, not their contents, is what shows sharing: an equal
  // copy would fail here.
  EXPECT_EQ(&std::get<Int64Vector>(std::get<Column>(table.column(0).storage).data()),
            &std::get<Int64Vector>(frame.column(0).data()))
      << "numbers are shared, not copied";
  EXPECT_TRUE(std::holds_alternative<TextColumn>(table.column(2).storage));
  // A frame without columns must survive the trip too.
  expect_same_frames(TableData::from_frame(Frame()).to_frame(), Frame());
}

TEST(TableDataTest, LogicalTypesLiveInTheSchema) {
  const Frame frame({column_of("d", DType::INT64, {std::int64_t{3}}),
                     column_of("d", DType::INT64, {std::int64_t{4}}),
                     column_of("t", DType::INT64, {std::int64_t{5}}),
                     column_of("x", DType::FLOAT64, {1.5})});
  // Kinds match columns by position, and the list may be shorter than the table: "x" has no entry
  // and keeps its storage type, as does the second "d" with its nullopt.
  const TableData table =
      TableData::from_frame(frame, {TemporalKind::DATE, std::nullopt, TemporalKind::TIMESTAMP_UTC});
  std::vector<std::string> names;
  for (const TableColumn& column : table.columns()) names.push_back(logical_type_name(column.type));
  EXPECT_EQ(names, (std::vector<std::string>{"date", "int64", "timestamp[UTC]", "float64"}))
      << "two columns of one name keep their own types";
  EXPECT_EQ(table.temporal_kinds()[0], TemporalKind::DATE);
  // The frame gets the plain integers back; the date exists only in the table's column type.
  EXPECT_EQ(table.to_frame().column(0).dtype(), DType::INT64);

  // The fourth kind falls on "x", a float column, which cannot carry a date.
  EXPECT_THROW(
      TableData::from_frame(frame, {std::nullopt, std::nullopt, std::nullopt, TemporalKind::DATE}),
      std::invalid_argument);
}

TEST(TableDataTest, TextEnteringTheTableMustBeUtf8) {
  // The byte 0xFF never occurs in valid UTF-8. It sits in the second cell, which the message calls
  // row 1 because rows count from zero.
  const Frame frame({column_of("name", DType::STRING, {std::string("ok"), std::string("\xFF")})});
  try {
    TableData::from_frame(frame);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Column 'name': the text in row 1 is not valid UTF-8");
  }
}

TEST(TableDataTest, VisitStorageHandsEachColumnItsTypedStorage) {
  const TableData table = TableData::from_frame(random_frame(10, 2));
  std::string kinds;
  for (const TableColumn& column : table.columns()) {
    // The lambda is instantiated once for each storage type, so its return type is spelled out and
    // every instantiation must compile to a char.
    kinds += visit_storage(column, [](const auto& storage) -> char {
      using Storage = std::decay_t<decltype(storage)>;
      if constexpr (std::is_same_v<Storage, TextColumn>) return 's';
      if constexpr (std::is_same_v<Storage, ValueStorage<Int64Vector>>) return 'i';
      if constexpr (std::is_same_v<Storage, ValueStorage<Float64Vector>>) return 'f';
      if constexpr (std::is_same_v<Storage, ValueStorage<BoolVector>>) return 'b';
      // Reached by the storage that matched none of the above, here the all-null column.
      return 'n';
    });
  }
  EXPECT_EQ(kinds, "ifsbns");
}

// Row selection gives what the module's gathers give on the same frame.
TEST(TableDataTest, RowSelectionMatchesTheModulesGathers) {
  const Frame frame = random_frame(2000, 3);
  const TableData table = TableData::from_frame(frame);
  std::mt19937 random(4);

  RowPositions rows;
  // Drawing 3000 positions from 2000 rows guarantees repeats, and they come unsorted, so take must
  // handle both.
  for (int i = 0; i < 3000; ++i) rows.push_back(random() % frame.num_rows());
  expect_same_frames(table.take(rows).to_frame(), take_rows(frame, rows));

  // A plain bool array is needed because std::vector<bool> packs its bits and cannot back a span
  // of bool.
  std::unique_ptr<bool[]> mask(new bool[frame.num_rows()]);
  for (std::size_t row = 0; row < frame.num_rows(); ++row) mask[row] = random() % 3 != 0;
  const std::span<const bool> keep(mask.get(), frame.num_rows());
  expect_same_frames(table.filter(keep).to_frame(), filter_rows(frame, keep));

  expect_same_frames(table.slice(100, 1900).to_frame(), take_range(frame, 100, 1900));
  expect_same_frames(table.head(5).to_frame(), take_range(frame, 0, 5));
  // A slice that starts past the last row gives an empty table, whereas take throws for such a
  // row.
  EXPECT_EQ(table.slice(5000, 6000).num_rows(), 0u);
}

// Filters compact a 64-row word at a time: sizes and masks around word edges, with value
// storage and null masks compared whole (null slots hold the same placeholders).
// Both ways of extracting bits agree, whichever this processor runs.
TEST(TableDataTest, BitExtractByLoopMatchesTheChosenOne) {
  std::mt19937_64 random(20270104);
  for (int i = 0; i < 2000; ++i) {
    const BitWord bits = random();
    // Every third mask is the AND of two draws, which leaves about a quarter of its bits set, so
    // sparse masks are tried beside half-full ones.
    const BitWord keep = i % 3 == 0 ? random() & random() : random();
    EXPECT_EQ(extract_bits_by_loop(bits, keep), extract_bits(bits, keep));
  }
  // The mask keeps bits 1, 2 and 3, whose values are 1, 0 and 1. Packed down to the low end in the
  // same order they give 0b101.
  EXPECT_EQ(extract_bits_by_loop(0b1011, 0b1110), 0b101U);
  EXPECT_EQ(extract_bits_by_loop(~BitWord{0}, 0), 0U);
  // With the empty mask above, this pins the extremes: nothing kept gives zero, everything kept
  // returns the word unchanged.
  EXPECT_EQ(extract_bits_by_loop(~BitWord{0}, ~BitWord{0}), ~BitWord{0});
}

TEST(TableDataTest, RowSelectionAtWordEdgesMatchesTheModulesGathers) {
  // Stricter than comparing cells: the raw vectors must match too, including the values under
  // nulls. Text columns are compared by cell only.
  const auto expect_same_storage = [](const Frame& actual, const Frame& expected) {
    expect_same_frames(actual, expected);
    for (std::size_t c = 0; c < expected.num_cols(); ++c) {
      if (expected.column(c).dtype() == DType::STRING) continue;
      EXPECT_EQ(actual.column(c).data(), expected.column(c).data()) << "column " << c;
      EXPECT_EQ(actual.column(c).null_mask(), expected.column(c).null_mask()) << "column " << c;
    }
  };
  // No rows, one row, one short of a word, exactly a word, one over, and two words plus two rows.
  for (const std::size_t rows : {0, 1, 63, 64, 65, 130}) {
    const Frame frame = random_frame(rows, static_cast<unsigned>(rows));
    const TableData table = TableData::from_frame(frame);
    // In order: nothing, everything, odd rows, the first and last row of each word, one full word
    // followed by empty ones, and a pattern of period five (keep, drop, drop, keep, keep) that
    // drifts against the 64-row words.
    const std::vector<std::function<bool(std::size_t)>> masks = {
        [](std::size_t) { return false; },
        [](std::size_t) { return true; },
        [](std::size_t row) { return row % 2 == 1; },
        [](std::size_t row) { return row % 64 == 0 || row % 64 == 63; },
        [](std::size_t row) { return row < 64; },
        [](std::size_t row) { return (row * 7919) % 5 < 3; },
    };
    for (std::size_t m = 0; m < masks.size(); ++m) {
      std::unique_ptr<bool[]> mask(new bool[std::max<std::size_t>(rows, 1)]);
      for (std::size_t row = 0; row < rows; ++row) mask[row] = masks[m](row);
      const std::span<const bool> keep(mask.get(), rows);
      SCOPED_TRACE("rows " + std::to_string(rows) + ", mask " + std::to_string(m));
      expect_same_storage(table.filter(keep).to_frame(), filter_rows(frame, keep));
      RowPositions taken;
      for (std::size_t row = 0; row < rows; ++row) {
        // Positions are mirrored so that take sees descending rows. With 65 rows and the word-edge
        // mask, kept rows 0, 63 and 64 become 64, 1 and 0.
        if (keep[row]) taken.push_back(rows - 1 - row);
      }
      expect_same_storage(table.take(taken).to_frame(), take_rows(frame, taken));
    }
  }
}

TEST(TableDataTest, RowSelectionRefusesRowsPastTheEndAndMasksOfAnotherLength) {
  const TableData table = TableData::from_frame(random_frame(5, 5));
  // Five rows end at row 4, so 5 is the first position out of range; the valid 1 before it must
  // not hide it.
  const std::vector<std::uint64_t> rows = {1, 5};
  EXPECT_THROW(table.take(rows), std::out_of_range);
  const bool mask[3] = {true, false, true};
  try {
    table.filter(mask);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "filter mask has 3 values for a table of 5 rows");
  }
}

// Owns one exported schema and array, which Arrow releases separately. Both start zeroed, so a
// test may export just one. A null release means never filled, already released or taken over, and
// the destructor then skips it, even when an assertion ends the test early.
struct Exported {
  ArrowSchema schema{};
  ArrowArray array{};
  ~Exported() {
    if (schema.release != nullptr) schema.release(&schema);
    if (array.release != nullptr) array.release(&array);
  }
};

TEST(TableArrowTest, StringViewExportHandsTheColumnsBuffersOver) {
  // Held by pointer so that the table can be destroyed halfway through the test while the exported
  // array lives on.
  auto table = std::make_unique<TableData>(TableData::from_frame(random_frame(100, 6)));
  const TextColumn text = std::get<TextColumn>(table->column(2).storage);
  Exported out;
  export_table_schema(*table, TextLayout::STRING_VIEW, &out.schema);
  export_table_array(*table, TextLayout::STRING_VIEW, &out.array);
  EXPECT_STREQ(out.schema.children[2]->format, "vu");
  const ArrowArray& child = *out.array.children[2];
  EXPECT_EQ(child.null_count, static_cast<std::int64_t>(text.null_count()));
  // The buffers are validity, views, one for each block, and finally the block lengths: three plus
  // the number of blocks.
  ASSERT_EQ(child.n_buffers, static_cast<std::int64_t>(3 + text.blocks().size()));
  EXPECT_EQ(child.buffers[1], text.views().data()) << "views in place";
  EXPECT_EQ(child.buffers[2], text.blocks()[0].bytes.get()) << "blocks in place";
  // The last buffer is an array of 64-bit lengths, one entry per block.
  EXPECT_EQ(static_cast<const std::int64_t*>(child.buffers[child.n_buffers - 1])[0],
            text.blocks()[0].size);

  // The array outlives the table and is released on another thread.
  const Frame expected = table->to_frame();
  table.reset();
  TableImporter importer(out.schema, false);
  // append takes the array over and leaves its release null, so Exported will not release it a
  // second time.
  importer.append(out.array);
  expect_same_frames(importer.finish().to_frame(), expected);
  ArrowArray moved = out.array;  // already taken over: nothing to release
  EXPECT_EQ(moved.release, nullptr);
}

TEST(TableArrowTest, ReleaseFromAnotherThreadAfterTheTableIsGone) {
  Exported out;
  {
    // The inner scope destroys the table before the release, so the array alone must keep its
    // buffers alive.
    const TableData table = TableData::from_frame(random_frame(50, 7));
    export_table_array(table, TextLayout::STRING_VIEW, &out.array);
  }
  // Joining first makes the other thread's write to release visible to the check below.
  std::thread([&out] { out.array.release(&out.array); }).join();
  EXPECT_EQ(out.array.release, nullptr);
}

TEST(TableArrowTest, LargeStringExportCopiesAndImportAdoptsItsBuffer) {
  const TableData table = TableData::from_frame(random_frame(200, 8));
  Exported out;
  export_table_schema(table, TextLayout::LARGE_STRING, &out.schema);
  export_table_array(table, TextLayout::LARGE_STRING, &out.array);
  EXPECT_STREQ(out.schema.children[2]->format, "U");
  // The pointers and the size are read before append, because the importer takes the array over
  // and its children may not be read afterwards.
  const auto* data = static_cast<const char*>(out.array.children[2]->buffers[2]);
  const auto* offsets = static_cast<const std::int64_t*>(out.array.children[2]->buffers[1]);
  // Offsets hold one entry more than the 200 rows, so the last one is the total number of text
  // bytes.
  const std::int64_t data_size = offsets[200];

  TableImporter importer(out.schema, false);
  importer.append(out.array);
  const TableData back = importer.finish();
  expect_same_frames(back.to_frame(), table.to_frame());
  const TextColumn& text = std::get<TextColumn>(back.column(2).storage);
  ASSERT_FALSE(text.blocks().empty());
  // A block lying between the start and end of the exported data can only be that same memory; a
  // copy would have another address.
  EXPECT_GE(text.blocks()[0].bytes.get(), data);
  EXPECT_LE(text.blocks()[0].bytes.get() + text.blocks()[0].size, data + data_size)
      << "views over the imported bytes, not a copy";
}

// A stream of several batches joins their text without copying bytes.
TEST(TableArrowTest, ChunksJoinIntoOneColumn) {
  const TableData first = TableData::from_frame(random_frame(70, 9));
  const TableData second = TableData::from_frame(random_frame(30, 10));
  Exported schema, a, b;
  export_table_schema(first, TextLayout::STRING_VIEW, &schema.schema);
  export_table_array(first, TextLayout::STRING_VIEW, &a.array);
  export_table_array(second, TextLayout::STRING_VIEW, &b.array);
  // One schema serves both batches, which works because random_frame gives them the same columns.
  TableImporter importer(schema.schema, false);
  importer.append(a.array);
  importer.append(b.array);
  const TableData both = importer.finish();
  const TextColumn& text = std::get<TextColumn>(both.column(2).storage);
  // The joined column lists the blocks of both batches, neither merged nor dropped. The views must
  // therefore index the combined list, which the cell comparison below confirms.
  EXPECT_EQ(text.blocks().size(),
            std::get<TextColumn>(first.column(2).storage).blocks().size() +
                std::get<TextColumn>(second.column(2).storage).blocks().size());
  Frame expected = first.to_frame();
  const Frame tail = second.to_frame();
  for (std::size_t c = 0; c < expected.num_cols(); ++c) {
    for (std::uint64_t row = 0; row < tail.num_rows(); ++row) {
      // The expected frame is built cell by cell, nulls included, without using the importer.
      expected.mutable_column(c).push_back(tail.column(c).at(row));
    }
  }
  expect_same_frames(both.to_frame(), expected);
}

using testing::Bytes;
using testing::TestArray;
using testing::TestSchema;

// One string_view column: views and one data block as given.
std::string view_import_error(const std::vector<TextView>& views, const std::string& block,
                              const std::string& validity = "") {
  // Arrow describes a batch as a struct ("+s") whose children are the columns.
  TestSchema schema("+s", "");
  TestSchema field("vu", "v");
  schema.add_child(field);
  const std::vector<std::int64_t> sizes = {static_cast<std::int64_t>(block.size())};
  // Giving a validity declares exactly one null, so such a string must mark a single row as null.
  TestArray column(
      static_cast<std::int64_t>(views.size()), validity.empty() ? 0 : 1,
      {validity.empty() ? Bytes{} : testing::bitmap(validity), testing::bytes_of(views),
       Bytes(block.begin(), block.end()), testing::bytes_of(sizes)});
  auto batch = testing::batch_of(static_cast<std::int64_t>(views.size()), {&column});
  // Returns the cells if the import succeeds and the error text if it fails, so both outcomes are
  // checked by comparing strings. Append and finish are both inside the try, whichever of them
  // throws.
  try {
    TableImporter importer(schema.schema, false);
    importer.append(batch->array);
    const TableData table = importer.finish();
    const TextColumn& text = std::get<TextColumn>(table.column(0).storage);
    std::string cells;
    for (std::uint64_t row = 0; row < text.size(); ++row) {
      // A null shows as "-" and each cell ends in "|", which keeps an empty text visible.
      cells += text.is_null(row) ? "-" : std::string(text.text(row));
      cells += "|";
    }
    return cells;
  } catch (const std::exception& e) {
    return e.what();
  }
}

TEST(TableArrowTest, ImportChecksViewsWhereTextEnters) {
  // The block is 29 bytes: valid text in bytes 0 to 17, and the invalid byte at 20.
  const std::string block = "a long enough text, \xFF invalid";
  const TextView good = TextView::in_block(block.substr(0, 18), 0, 0);
  // The invalid byte does no harm here, since no view covers it.
  EXPECT_EQ(view_import_error({good, TextView::inline_text("short")}, block),
            "a long enough text|short|");
  // This view covers bytes 10 to 28 and so takes in the invalid byte at 20.
  EXPECT_EQ(view_import_error({good, TextView::in_block(block.substr(10, 20), 0, 10)}, block),
            "Column 'v': the text in row 1 is not valid UTF-8");
  // Twenty bytes from offset 20 would end at 40, past the 29 there are.
  EXPECT_EQ(view_import_error({TextView::in_block(block.substr(0, 20), 0, 20)}, block),
            "Column 'v': the Arrow view of row 0 points outside its data");
  // The range would fit, but there is only block 0. Thirteen bytes is the shortest text that
  // refers to a block at all.
  EXPECT_EQ(view_import_error({TextView::in_block(block.substr(0, 13), 1, 0)}, block),
            "Column 'v': the Arrow view of row 0 points outside its data");
  // The range is valid, but the view's stored first four bytes say "zzzz" where the block has "a
  // lo".
  EXPECT_EQ(view_import_error({TextView::in_block("zzzz long text", 0, 0)}, block),
            "Column 'v': the Arrow view of row 0 has a prefix that differs from its text");
  // A null row's view may hold anything; it is cleared rather than trusted.
  EXPECT_EQ(view_import_error({good, TextView::in_block(block.substr(0, 20), 7, 99)}, block, "10"),
            "a long enough text|-|");
}

}  // namespace
}  // namespace pelto
