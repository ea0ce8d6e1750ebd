// Arrow import: every accepted type, offsets of arrays and of their parents, validity,
// dictionaries, chunks, streams, text on request and the refusals.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>

#include "interop/frame_import.h"
#include "interop_test_support.h"

namespace pelto {
namespace {

using testing::batch_of;
using testing::bitmap;
using testing::Bytes;
using testing::bytes_of;
using testing::TestArray;
using testing::TestSchema;

// Imports one column of one batch.
Frame import_column(const std::string& format, TestArray& column, bool as_text = false,
                    TestSchema* dictionary = nullptr) {
  TestSchema root("+s", "");
  TestSchema child(format, "x");
  if (dictionary != nullptr) child.schema.dictionary = &dictionary->schema;
  root.add_child(child);
  FrameImporter importer(root.schema, {as_text});
  // The batch has length minus offset rows, so a test passes the full length of its buffers: 70
  // with offset 66 reads 4 rows. The batch dies at the end of this statement while the column
  // stays with the caller, so finish() cannot go back to the batch struct.
  importer.append(batch_of(column.array.length - column.array.offset, {&column})->array);
  return importer.finish();
}

// Returns the message of the ArrowTypeError that importing one row raises, or "no exception"; an
// exception of another type escapes and fails the test. The zeroed buffers give that row something
// to read in the layouts tried here: as offsets they make an empty value, as a 16-byte view a
// length of 0.
std::string refusal(const std::string& format, bool as_text = false) {
  const Bytes zeros = bytes_of(std::vector<std::int64_t>(4, 0));
  TestArray column(1, 0, {Bytes{}, zeros, zeros, zeros});
  try {
    import_column(format, column, as_text);
  } catch (const ArrowTypeError& e) {
    return e.what();
  }
  return "no exception";
}

std::vector<CellValue> cells(const Column& column) {
  std::vector<CellValue> result;
  for (std::uint64_t i = 0; i < column.size(); ++i) result.push_back(column.at(i));
  return result;
}

template <class T>
Frame integers(const std::string& format, std::vector<T> values) {
  // Row 1 is null and holds a value that must not leak into the column.
  TestArray column(3, 1, {bitmap("101"), bytes_of(values)});
  return import_column(format, column);
}

TEST(ArrowImportTest, IntegersOfEveryWidthBecomeInt64WithZeroUnderNulls) {
  const std::vector<CellValue> want_small = {std::int64_t{-5}, NoValue{}, std::int64_t{100}};
  EXPECT_EQ(cells(integers<std::int8_t>("c", {-5, 9, 100}).column(0)), want_small);
  EXPECT_EQ(cells(integers<std::int16_t>("s", {-5, 9, 100}).column(0)), want_small);
  EXPECT_EQ(cells(integers<std::int32_t>("i", {-5, 9, 100}).column(0)), want_small);
  EXPECT_EQ(cells(integers<std::int64_t>("l", {-5, 9, 100}).column(0)), want_small);
  const std::vector<CellValue> want_unsigned = {std::int64_t{255}, NoValue{}, std::int64_t{0}};
  EXPECT_EQ(cells(integers<std::uint8_t>("C", {255, 9, 0}).column(0)), want_unsigned);
  EXPECT_EQ(cells(integers<std::uint16_t>("S", {255, 9, 0}).column(0)), want_unsigned);
  EXPECT_EQ(cells(integers<std::uint32_t>("I", {255, 9, 0}).column(0)), want_unsigned);
  const Frame wide = integers<std::uint32_t>("I", {4294967295u, 9, 0});
  EXPECT_EQ(wide.column(0).at(0), CellValue(std::int64_t{4294967295}));
  // Reads the stored vector, because cells() reports a null as NoValue and would hide the 9 that
  // sits under it.
  EXPECT_EQ(std::get<Int64Vector>(wide.column(0).data())[1], 0);
  // uint64 is read when its non-null values fit, even with a large value under a null.
  const auto big = std::numeric_limits<std::uint64_t>::max();
  const Frame fits = integers<std::uint64_t>("L", {1, big, 9223372036854775807u});
  EXPECT_EQ(fits.column(0).at(2), CellValue(std::numeric_limits<std::int64_t>::max()));
}

TEST(ArrowImportTest, Uint64BeyondInt64IsRefusedOrReadAsText) {
  // 1 << 63 is 9223372036854775808, one more than int64 holds, and its row is valid, so the
  // exemption for nulls does not apply.
  TestArray column(2, 0, {Bytes{}, bytes_of(std::vector<std::uint64_t>{1, 1ULL << 63})});
  EXPECT_THROW(import_column("L", column), ArrowTypeError);
  const Frame text = import_column("L", column, true);
  EXPECT_EQ(text.column(0).dtype(), DType::STRING);
  EXPECT_EQ(cells(text.column(0)),
            (std::vector<CellValue>{std::string("1"), std::string("9223372036854775808")}));
}

TEST(ArrowImportTest, FloatsOfEveryWidth) {
  TestArray halves(4, 0,
                   {Bytes{}, bytes_of(std::vector<std::uint16_t>{0x3C00, 0xC000, 0x8000, 0x7E00})});
  const Frame frame = import_column("e", halves);
  const Column& half = frame.column(0);
  const auto& values = std::get<Float64Vector>(half.data());
  EXPECT_EQ(values[0], 1.0);
  EXPECT_EQ(values[1], -2.0);
  // -0.0 == 0.0 holds, so only signbit tells whether the sign was kept; NaN equals nothing, itself
  // included, hence isnan below.
  EXPECT_TRUE(values[2] == 0.0 && std::signbit(values[2]));
  EXPECT_TRUE(std::isnan(values[3]));
  TestArray singles(2, 1, {bitmap("01"), bytes_of(std::vector<float>{7.0f, 0.25f})});
  EXPECT_EQ(cells(import_column("f", singles).column(0)),
            (std::vector<CellValue>{NoValue{}, 0.25}));
}

// A value's buffer index is parent offset + row + child offset, and a cell is null when either
// bitmap says so. Row 0 lands on 2 + 0 + 3 = 5, a null of the child. Row 4 lands on 9, where the
// child holds a valid 90, but parent bit 2 + 4 = 6 is clear, so the 90 must not show.
TEST(ArrowImportTest, OffsetsOfTheArrayAndItsParentAndBothValidities) {
  // Child: offset 3, rows 3..12 valid except 5 and 11. Parent: offset 2, row 4 of it null.
  std::vector<std::int64_t> values(13);
  for (int i = 0; i < 13; ++i) values[i] = i * 10;
  TestArray child(13, 2, {bitmap("1111101111101"), bytes_of(values)}, 3);
  TestArray parent(6, 1, {bitmap("11111101")}, 2);
  parent.add_child(child);
  TestSchema root("+s", "");
  TestSchema field("l", "x");
  root.add_child(field);
  FrameImporter importer(root.schema, {});
  importer.append(parent.array);
  // Rows of the parent 2..7 read child rows 5..10; parent row 6 (the fifth read) is null.
  EXPECT_EQ(cells(importer.finish().column(0)),
            (std::vector<CellValue>{NoValue{}, std::int64_t{60}, std::int64_t{70}, std::int64_t{80},
                                    NoValue{}, std::int64_t{100}}));
}

// Offset 66 is bit 2 of byte 8, so both bitmaps are read from the middle of a byte and past the
// first 64 bits. Value bits 66 to 69 are 0, 0, 1, 1; the last is set, but its validity bit is
// clear, so it reads as null.
TEST(ArrowImportTest, BoolsAtAnOffset) {
  TestArray column(70, 1, {bitmap(std::string(69, '1') + "0"), bitmap(std::string(68, '0') + "11")},
                   66);
  EXPECT_EQ(cells(import_column("b", column).column(0)),
            (std::vector<CellValue>{false, false, true, NoValue{}}));
}

TEST(ArrowImportTest, StringsOfEveryLayout) {
  const std::vector<CellValue> want = {std::string("h\xC3\xA9"), NoValue{}, std::string("")};
  // Offsets 0, 3, 5, 5 give row 0 the letter h and a two-byte character, put "xy" under the null
  // row and leave row 2 empty. An empty string must stay distinct from a null.
  TestArray small(3, 1,
                  {bitmap("101"), bytes_of(std::vector<std::int32_t>{0, 3, 5, 5}),
                   bytes_of(std::vector<char>{'h', '\xC3', '\xA9', 'x', 'y'})});
  EXPECT_EQ(cells(import_column("u", small).column(0)), want);
  TestArray large(3, 1,
                  {bitmap("101"), bytes_of(std::vector<std::int64_t>{0, 3, 5, 5}),
                   bytes_of(std::vector<char>{'h', '\xC3', '\xA9', 'x', 'y'})});
  EXPECT_EQ(cells(import_column("U", large).column(0)), want);

  // Views: inline up to 12 bytes, else a prefix, a data buffer index and an offset.
  const std::string longer = "a value longer than twelve bytes";
  // Two views of 16 bytes. The first has its length at byte 0 and its text inline from byte 4. The
  // second starts at byte 16 with its length, then has its buffer index at 24 and its offset at
  // 28; offset 1 skips the "_" that the data starts with.
  std::vector<std::uint8_t> views(32, 0);
  const std::int32_t short_length = 2;
  const std::int32_t long_length = static_cast<std::int32_t>(longer.size());
  const std::int32_t buffer_index = 0;
  const std::int32_t offset = 1;
  std::memcpy(views.data(), &short_length, 4);
  std::memcpy(views.data() + 4, "ok", 2);
  std::memcpy(views.data() + 16, &long_length, 4);
  std::memcpy(views.data() + 24, &buffer_index, 4);
  std::memcpy(views.data() + 28, &offset, 4);
  const std::string data = "_" + longer;
  // After the null validity and the views come the data buffers, here one, and last an int64 array
  // with the size of each data buffer.
  TestArray view(2, 0,
                 {Bytes{}, views, Bytes(data.begin(), data.end()),
                  bytes_of(std::vector<std::int64_t>{static_cast<std::int64_t>(data.size())})});
  EXPECT_EQ(cells(import_column("vu", view).column(0)),
            (std::vector<CellValue>{std::string("ok"), longer}));
}

TEST(ArrowImportTest, DictionaryStringsAreDecodedPerChunk) {
  TestSchema root("+s", "");
  TestSchema field("c", "city");
  TestSchema values("u", "");
  field.schema.dictionary = &values.schema;
  root.add_child(field);
  FrameImporter importer(root.schema, {});

  // Chunk 1: dictionary [Oslo, null, Rome]; indices 2, null, 1, 0.
  TestArray dictionary1(3, 1,
                        {bitmap("101"), bytes_of(std::vector<std::int32_t>{0, 4, 4, 8}),
                         bytes_of(std::vector<char>{'O', 's', 'l', 'o', 'R', 'o', 'm', 'e'})});
  // The null in row 1 comes from the index bitmap, and the index 0 stored under it would give Oslo
  // if that bitmap were ignored. Row 2 has a valid index, 1, whose dictionary entry is null. Both
  // must come out as nulls.
  TestArray indices1(4, 1, {bitmap("1011"), bytes_of(std::vector<std::int8_t>{2, 0, 1, 0})});
  indices1.array.dictionary = &dictionary1.array;
  importer.append(batch_of(4, {&indices1})->array);
  // Chunk 2: another dictionary [Bern].
  TestArray dictionary2(1, 0,
                        {Bytes{}, bytes_of(std::vector<std::int32_t>{0, 4}),
                         bytes_of(std::vector<char>{'B', 'e', 'r', 'n'})});
  // Index 0 meant Oslo in chunk 1 and means Bern here, so each chunk has to be decoded against its
  // own dictionary.
  TestArray indices2(1, 0, {Bytes{}, bytes_of(std::vector<std::int8_t>{0})});
  indices2.array.dictionary = &dictionary2.array;
  importer.append(batch_of(1, {&indices2})->array);

  const Frame frame = importer.finish();
  EXPECT_EQ(cells(frame.column(0)),
            (std::vector<CellValue>{std::string("Rome"), NoValue{}, NoValue{}, std::string("Oslo"),
                                    std::string("Bern")}));
  EXPECT_EQ(frame.column(0).dtype(), DType::STRING);

  // The dictionary has one entry, so 0 is the only index in range; 5 must raise instead of reading
  // beyond the offsets.
  TestArray bad_index(1, 0, {Bytes{}, bytes_of(std::vector<std::int8_t>{5})});
  bad_index.array.dictionary = &dictionary2.array;
  EXPECT_THROW(importer.append(batch_of(1, {&bad_index})->array), std::runtime_error);
}

TEST(ArrowImportTest, NullTypeAndEmptyColumns) {
  TestArray nulls(3, 3, {});
  const Frame frame = import_column("n", nulls);
  const Column& column = frame.column(0);
  EXPECT_EQ(column.dtype(), DType::NULL_TYPE);
  EXPECT_EQ(column.size(), 3u);
  EXPECT_TRUE(column.is_null(2));
  // Every buffer pointer is null, that of the offsets included, so with no rows the importer must
  // not even look at the first offset.
  TestArray empty(0, 0, {Bytes{}, Bytes{}, Bytes{}});
  EXPECT_EQ(import_column("u", empty).column(0).size(), 0u);
}

TEST(ArrowImportTest, RefusalsNameTheColumnAndItsType) {
  EXPECT_EQ(refusal("tsu:UTC"),
            "Column 'x' has Arrow type timestamp[us, tz=UTC] (format 'tsu:UTC'), which has no "
            "lossless match in a frame; cast it to int64, float64, bool or string first, or "
            "import such columns as text (as_text=True)");
  EXPECT_EQ(refusal("+l"),
            "Column 'x' has Arrow type nested (format '+l'), which a frame cannot hold; cast it "
            "to string first");
  // Reading as text does not help nested types: the message is the same with and without it, and
  // does not suggest as_text.
  EXPECT_EQ(refusal("+l", true), refusal("+l"));
  for (const char* format : {"tdD", "tdm", "d:10,2", "z", "Z", "vz", "w:4", "tss:"}) {
    EXPECT_NE(refusal(format), "no exception") << format;
    EXPECT_EQ(refusal(format, true), "no exception") << format;
  }
  TestSchema not_a_table("l", "");
  EXPECT_THROW(FrameImporter(not_a_table.schema, {}), ArrowTypeError);
}

TEST(ArrowImportTest, TextForms) {
  TestArray dates(2, 0, {Bytes{}, bytes_of(std::vector<std::int32_t>{19782, -1})});
  EXPECT_EQ(cells(import_column("tdD", dates, true).column(0)),
            (std::vector<CellValue>{std::string("2024-02-29"), std::string("1969-12-31")}));
  // -1 ms lies 999 ms into the second before the epoch, so the split into seconds and fraction has
  // to round down; truncating toward zero would give second 0.
  TestArray times(2, 0, {Bytes{}, bytes_of(std::vector<std::int64_t>{1500, -1})});
  EXPECT_EQ(cells(import_column("tsm:", times, true).column(0)),
            (std::vector<CellValue>{std::string("1970-01-01 00:00:01.500"),
                                    std::string("1969-12-31 23:59:59.999")}));
  EXPECT_EQ(cells(import_column("tss:UTC", times, true).column(0)).front(),
            CellValue(std::string("1970-01-01 00:25:00Z")));
  // The low word comes first and the high word carries the sign: -1234 needs -1 above it, 5 needs
  // 0. With scale 2 they read -12.34 and 0.05.
  std::vector<std::int64_t> decimal_words = {-1234, -1, 5, 0};  // two little-endian 128-bit values
  TestArray decimals(2, 0, {Bytes{}, bytes_of(decimal_words)});
  EXPECT_EQ(cells(import_column("d:10,2", decimals, true).column(0)),
            (std::vector<CellValue>{std::string("-12.34"), std::string("0.05")}));
  TestArray binary(1, 0,
                   {Bytes{}, bytes_of(std::vector<std::int32_t>{0, 2}),
                    bytes_of(std::vector<char>{'\xFF', 'a'})});
  // The byte 0xFF is not valid UTF-8 yet comes through unchanged. The expected literal is split
  // because the a would otherwise count as another hex digit of the escape.
  EXPECT_EQ(cells(import_column("z", binary, true).column(0)),
            (std::vector<CellValue>{std::string("\xFF"
                                                "a")}));
}

int released_batches = 0;
// Runs on the consumer's copy of the struct, so clearing release there leaves the batch in
// TestStream ready to be handed out again.
void count_release(ArrowArray* array) {
  ++released_batches;
  array->release = nullptr;
}

// A stream over test batches, which count their releases.
struct TestStream {
  std::vector<std::unique_ptr<TestArray>> batches;
  std::size_t next = 0;
  // Index of the batch in whose place test_next() reports an error; -1 matches no index.
  int fail_at = -1;
  TestSchema root{"+s", ""};
  TestSchema field{"l", "n"};
};

// The copy still points at the strings and the child list inside TestStream, which therefore has
// to outlive the import.
int test_schema(ArrowArrayStream* stream, ArrowSchema* out) {
  auto& data = *static_cast<TestStream*>(stream->private_data);
  *out = data.root.schema;
  return 0;
}

int test_next(ArrowArrayStream* stream, ArrowArray* out) {
  auto& data = *static_cast<TestStream*>(stream->private_data);
  if (static_cast<int>(data.next) == data.fail_at) return EIO;
  // The end of a stream is success with a null release, not an error code.
  if (data.next == data.batches.size()) {
    out->release = nullptr;
    return 0;
  }
  *out = data.batches[data.next++]->array;
  return 0;
}

const char* test_error(ArrowArrayStream*) {
  return "disk on fire";
}

TEST(ArrowImportTest, StreamChunksAreConcatenatedAndReleased) {
  TestStream data;
  data.root.add_child(data.field);
  // A batch holds only pointers to its columns, so this vector keeps the columns alive for both
  // imports.
  std::vector<std::unique_ptr<TestArray>> columns;
  for (std::int64_t chunk = 0; chunk < 3; ++chunk) {
    columns.push_back(std::make_unique<TestArray>(
        2, 0, std::vector<Bytes>{Bytes{}, bytes_of(std::vector<std::int64_t>{chunk, -chunk})}));
    data.batches.push_back(batch_of(2, {columns.back().get()}));
    data.batches.back()->array.release = &count_release;
  }
  released_batches = 0;
  // The stream has no release callback, and its position lives in data, so setting next back to 0
  // replays it.
  ArrowArrayStream stream{&test_schema, &test_next, &test_error, nullptr, &data};
  const Frame frame = import_stream(stream, {});
  EXPECT_EQ(std::get<Int64Vector>(frame.column(0).data()), (Int64Vector{0, 0, 1, -1, 2, -2}));
  EXPECT_EQ(frame.column_names(), std::vector<std::string>{"n"});
  EXPECT_EQ(released_batches, 3);

  // Batch 0 is delivered and the second call fails. The count going from 3 to 4 shows that a batch
  // already taken is released on the error path too.
  data.next = 0;
  data.fail_at = 1;
  try {
    import_stream(stream, {});
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Reading the Arrow stream failed: disk on fire");
  }
  EXPECT_EQ(released_batches, 4);
}

}  // namespace
}  // namespace pelto
