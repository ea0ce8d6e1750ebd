// Arrow export of frames: formats, buffers (values in place, bitmaps, offsets), release and
// keep-alive rules, the one-batch stream, and refusals. The round trip goes through import.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "interop/frame_export.h"
#include "interop/frame_import.h"
#include "interop/utf8.h"

namespace pelto {
namespace {

// Exports frames through the Arrow C structs and checks the layout of the buffers, who releases
// what, and which frames are refused. Most tests start from one frame with a column of each type;
// they export it as a schema, an array or a stream, read the raw pointers, then call release. A
// keep-alive with a visible end shows when the last holder is gone. A round trip through import
// and a table of UTF-8 cases close the file.
Column column_of(const std::string& name, DType type, const std::vector<CellValue>& cells) {
  Column column(name, type);
  for (const CellValue& cell : cells) column.push_back(cell);
  return column;
}

// Each column has three rows and at least one null. NaN and -0.0 show whether doubles keep their
// bits, the two-byte letter shows that text is measured in bytes, and the empty string sits next
// to a null of the same length.
Frame every_type_frame() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return Frame({
      column_of("i", DType::INT64, {std::int64_t{7}, NoValue{}, std::int64_t{-3}}),
      column_of("f", DType::FLOAT64, {nan, -0.0, NoValue{}}),
      column_of("b", DType::BOOL, {true, NoValue{}, false}),
      column_of("s", DType::STRING, {std::string("h\xC3\xA9"), std::string(""), NoValue{}}),
      column_of("n", DType::NULL_TYPE, {NoValue{}, NoValue{}, NoValue{}}),
  });
}

// Arrow bitmaps count from the lowest bit of each byte: row 10 is bit 2 of byte 1.
bool bit(const void* bitmap, std::int64_t i) {
  return (static_cast<const std::uint8_t*>(bitmap)[i / 8] >> (i % 8)) & 1;
}

// A keep-alive whose end the test can see.
struct Watch {
  std::shared_ptr<bool> released = std::make_shared<bool>(false);
  // The deleter frees nothing; it sets the flag when the last copy of the keep-alive goes. It
  // holds its own share of the flag, so the write is valid even if the Watch is gone by then.
  ExportKeepAlive keep_alive() const {
    auto flag = released;
    return ExportKeepAlive(static_cast<const void*>(flag.get()),
                           [flag](const void*) { *flag = true; });
  }
};

// Gives the text of a refusal. A successful export is released right away, so a test that expected
// an error does not leak the array as well.
std::string export_error(const Frame& frame) {
  try {
    ArrowArray array{};
    export_frame_array(frame, nullptr, &array);
    array.release(&array);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "no exception";
}

TEST(ArrowExportTest, SchemaNamesEveryTypeAsNullableFields) {
  ArrowSchema schema{};
  export_frame_schema(every_type_frame(), &schema);
  EXPECT_STREQ(schema.format, "+s");
  ASSERT_EQ(schema.n_children, 5);
  const char* formats[] = {"l", "g", "b", "u", "n"};
  const char* names[] = {"i", "f", "b", "s", "n"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(schema.children[i]->format, formats[i]);
    EXPECT_STREQ(schema.children[i]->name, names[i]);
    EXPECT_EQ(schema.children[i]->flags, ARROW_FLAG_NULLABLE);
  }
  // A released struct marks itself by a null release pointer, which is how a consumer knows not to
  // release it again.
  schema.release(&schema);
  EXPECT_EQ(schema.release, nullptr);
}

TEST(ArrowExportTest, BuffersOfEveryType) {
  const Frame frame = every_type_frame();
  ArrowArray array{};
  // No keep-alive is passed, so the frame itself must outlive the array: the int64 buffer checked
  // below points into the column's storage.
  export_frame_array(frame, nullptr, &array);
  ASSERT_EQ(array.length, 3);
  ASSERT_EQ(array.n_children, 5);

  const ArrowArray& ints = *array.children[0];
  EXPECT_EQ(ints.null_count, 1);
  // Values are the column's own storage, not a copy.
  EXPECT_EQ(ints.buffers[1], std::get<Int64Vector>(frame.column(0).data()).data());
  EXPECT_TRUE(bit(ints.buffers[0], 0));
  EXPECT_FALSE(bit(ints.buffers[0], 1));
  EXPECT_TRUE(bit(ints.buffers[0], 2));

  const ArrowArray& floats = *array.children[1];
  // NaN is a value, not a null: the null count of 1 comes from row 2 alone.
  const auto* doubles = static_cast<const double*>(floats.buffers[1]);
  EXPECT_TRUE(std::isnan(doubles[0]));
  EXPECT_TRUE(std::signbit(doubles[1]));
  EXPECT_EQ(floats.null_count, 1);

  // Bool values are packed into bits like the validity bitmap. Row 1 is null by buffer 0, while
  // row 2 is a valid false by buffer 1.
  const ArrowArray& bools = *array.children[2];
  EXPECT_TRUE(bit(bools.buffers[1], 0));
  EXPECT_FALSE(bit(bools.buffers[0], 1));
  EXPECT_FALSE(bit(bools.buffers[1], 2));

  const ArrowArray& strings = *array.children[3];
  ASSERT_EQ(strings.n_buffers, 3);
  // Three rows need four offsets. The first text takes bytes 0 to 3; the empty text and the null
  // both run from 3 to 3, so only the validity bitmap tells them apart.
  const auto* offsets = static_cast<const std::int32_t*>(strings.buffers[1]);
  EXPECT_EQ(std::vector<std::int32_t>(offsets, offsets + 4),
            (std::vector<std::int32_t>{0, 3, 3, 3}));
  // The length is given because Arrow text has no zero byte at its end.
  EXPECT_EQ(std::memcmp(strings.buffers[2], "h\xC3\xA9", 3), 0);
  EXPECT_EQ(strings.null_count, 1);

  // A null column has no buffers at all, not even a bitmap; its count alone says that the three
  // rows are null.
  const ArrowArray& nulls = *array.children[4];
  EXPECT_EQ(nulls.n_buffers, 0);
  EXPECT_EQ(nulls.null_count, 3);
  array.release(&array);
}

// A null pointer in place of the bitmap tells the consumer that the rows are all valid, which the
// null count of 0 confirms.
TEST(ArrowExportTest, NoValidityBitmapWithoutNulls) {
  const Frame frame({column_of("i", DType::INT64, {std::int64_t{1}, std::int64_t{2}})});
  ArrowArray array{};
  export_frame_array(frame, nullptr, &array);
  EXPECT_EQ(array.children[0]->null_count, 0);
  EXPECT_EQ(array.children[0]->buffers[0], nullptr);
  array.release(&array);
}

TEST(ArrowExportTest, EmptyFramesAndColumns) {
  for (const Frame& frame :
       {Frame(), Frame({Column("i", DType::INT64), Column("s", DType::STRING),
                        Column("b", DType::BOOL), Column("n", DType::NULL_TYPE)})}) {
    ArrowArray array{};
    export_frame_array(frame, nullptr, &array);
    EXPECT_EQ(array.length, 0);
    for (std::int64_t i = 0; i < array.n_children; ++i) {
      const ArrowArray& child = *array.children[i];
      EXPECT_EQ(child.length, 0);
      // Starts at 1 because buffer 0 may be null when there are no nulls. The other buffers need a
      // real address even for zero rows, and the null type has none to check.
      for (std::int64_t b = 1; b < child.n_buffers; ++b) EXPECT_NE(child.buffers[b], nullptr);
    }
    array.release(&array);
  }
}

TEST(ArrowExportTest, KeepAliveEndsWithTheLastArrayHoldingStorage) {
  const Frame frame = every_type_frame();
  Watch watch;
  ArrowArray array{};
  export_frame_array(frame, watch.keep_alive(), &array);
  // A consumer may move a child out and release the parent first.
  ArrowArray moved = *array.children[1];
  // The struct was copied, so both copies would release the same data. Clearing the one in the
  // parent marks the child as moved, and this must happen before the parent is released.
  array.children[1]->release = nullptr;
  array.release(&array);
  // The moved child still points at column storage, so the keep-alive must survive the parent and
  // end with the child.
  EXPECT_FALSE(*watch.released);
  moved.release(&moved);
  EXPECT_TRUE(*watch.released);
}

TEST(ArrowExportTest, StreamGivesOneBatchThenEnds) {
  Watch watch;
  ArrowArrayStream stream{};
  export_frame_stream(every_type_frame(), watch.keep_alive(), &stream);
  // The schema can be asked for again, and each answer is a struct of its own that the caller
  // releases.
  for (int i = 0; i < 2; ++i) {
    ArrowSchema schema{};
    ASSERT_EQ(stream.get_schema(&stream, &schema), 0);
    EXPECT_EQ(schema.n_children, 5);
    schema.release(&schema);
  }
  ArrowArray batch{};
  ASSERT_EQ(stream.get_next(&stream, &batch), 0);
  ASSERT_NE(batch.release, nullptr);
  EXPECT_EQ(batch.length, 3);
  ArrowArray end{};
  // The end is no error: the call returns 0 and leaves an array whose release is null.
  ASSERT_EQ(stream.get_next(&stream, &end), 0);
  EXPECT_EQ(end.release, nullptr);
  stream.release(&stream);
  EXPECT_FALSE(*watch.released);  // the batch outlives the stream
  batch.release(&batch);
  EXPECT_TRUE(*watch.released);
}

// A consumer may stop before the first batch. The stream still owns it then, so its release has to
// let go of the keep-alive too.
TEST(ArrowExportTest, StreamReleasedUnreadFreesItsBatch) {
  Watch watch;
  ArrowArrayStream stream{};
  export_frame_stream(every_type_frame(), watch.keep_alive(), &stream);
  stream.release(&stream);
  EXPECT_TRUE(*watch.released);
  EXPECT_EQ(stream.release, nullptr);
}

// Arrow children of one batch share a length, and text must be UTF-8, so such frames fail with a
// message that says where. Rows and positions count from zero. The bad column name is reported by
// position, as the name itself is not printable text. The forged column has string storage under
// an int64 tag, which would make a consumer read the wrong layout.
TEST(ArrowExportTest, RefusesWhatWouldBeInvalidArrow) {
  Frame unequal({column_of("a", DType::INT64, {std::int64_t{1}}),
                 column_of("b", DType::INT64, {std::int64_t{1}, std::int64_t{2}})});
  EXPECT_EQ(export_error(unequal),
            "Cannot export a frame whose columns differ in length: column 'b' has 2 rows, "
            "column 'a' has 1");
  Frame bad_text({column_of("city", DType::STRING, {std::string("ok"), std::string("\xFF")})});
  EXPECT_EQ(export_error(bad_text),
            "Cannot export column 'city': the text in row 1 is not valid UTF-8");
  Frame bad_name({Column("ok", DType::INT64), Column("\xC3", DType::INT64)});
  EXPECT_EQ(export_error(bad_name),
            "Cannot export the column at position 1: its name is not valid UTF-8");
  Column forged("t", DType::STRING);
  forged.set_dtype(DType::INT64);
  EXPECT_EQ(export_error(Frame({forged})),
            "Cannot export column 't': its type tag does not match its storage");
  ArrowSchema schema{};
  // The schema holds no row data, yet unequal lengths are refused here too, before a consumer ever
  // asks for a batch.
  EXPECT_THROW(export_frame_schema(unequal, &schema), std::invalid_argument);
}

TEST(ArrowExportTest, RoundTripKeepsValuesNullsNamesAndTypes) {
  const Frame frame = every_type_frame();
  ArrowArrayStream stream{};
  export_frame_stream(frame, nullptr, &stream);
  const Frame back = import_stream(stream, {});
  // The stream goes before the comparison, so the imported frame must stand without it.
  stream.release(&stream);
  ASSERT_EQ(back.column_names(), frame.column_names());
  for (std::size_t c = 0; c < frame.num_cols(); ++c) {
    const Column& want = frame.column(c);
    const Column& got = back.column(c);
    EXPECT_EQ(got.dtype(), want.dtype());
    EXPECT_EQ(got.null_mask(), want.null_mask());
    if (want.dtype() == DType::FLOAT64) {
      const auto& a = std::get<Float64Vector>(want.data());
      const auto& b = std::get<Float64Vector>(got.data());
      ASSERT_EQ(a.size(), b.size());
      // Bytes are compared because == fails both ways on doubles: NaN differs from itself, and
      // -0.0 equals 0.0 although the bits differ.
      EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0);
    } else {
      EXPECT_EQ(got.data(), want.data());
    }
  }
}

// The bad byte in the ninth place follows eight plain ones, so a check that takes eight bytes at a
// time must still look at the rest. F4 8F BF BF is U+10FFFF, the last code point, and the next
// sequence up, F4 90 80 80, is refused. C0 AF spells "/" in two bytes where one is enough.
TEST(Utf8Test, AcceptsOnlyWellFormedText) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain ascii text over eight bytes", true},
      {"\xC3\xA9t\xC3\xA9", true},
      {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xFF", false},
      {"abcdefgh\x80", false},
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xE2\x82", false},          // cut short
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_utf8(text), valid) << text;
}

}  // namespace
}  // namespace pelto
