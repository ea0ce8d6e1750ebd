// Column: appends through the conversion matrix, reads, the type test and memory figures.
#include "core/column.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace pelto {
namespace {

// Exercises Column through its public calls. A parameterised matrix pushes one value into a fresh
// column and compares what is read back, alternative and value alike. The plain tests after it
// look beneath that: at the raw vectors and null mask behind appended rows, at a type tag that
// disagrees with the storage, and at copies. The last ones cover storage and mask lengths, memory
// figures computed from capacities, and the block on appends while a view is registered. Each test
// builds its own columns, so no state passes between them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The value a column of `type` stores (and reads back) after push_back(pushed).
struct MatrixCase {
  DType type;
  CellValue pushed;
  // The alternative held here matters as much as the value: the test compares variant indexes
  // first, so an int64 1 and a bool true would not match.
  CellValue stored;
};

class PushBackMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(PushBackMatrix, StoresTheConvertedValueAsNonNull) {
  const auto& c = GetParam();
  Column column("c", c.type);
  column.push_back(c.pushed);
  ASSERT_EQ(column.size(), 1u);
  EXPECT_FALSE(column.is_null(0));
  const CellValue read = column.at(0);
  // Must be fatal: the std::get<double> on the expected value below throws if the two sides hold
  // different alternatives.
  ASSERT_EQ(read.index(), c.stored.index());
  if (const auto* d = std::get_if<double>(&read)) {
    const double expected = std::get<double>(c.stored);
    // NaN is unequal to itself, so a pair of NaNs needs its own clause.
    EXPECT_TRUE(*d == expected || (std::isnan(*d) && std::isnan(expected)));
    // -0.0 == 0.0 holds, so only the sign bit shows that a stored -0.0 kept its sign.
    EXPECT_EQ(std::signbit(*d), std::signbit(expected));
  } else {
    EXPECT_EQ(read, c.stored);
  }
}

const std::string kAbc = "abc";

// The int64 limits are tested on both sides. 9223372036854774784 is 2^63 - 1024, the largest
// double below 2^63, and converts exactly; 0x1p63 is one past kMax and falls back to kMin, while
// -0x1p63 is kMin itself. In the other direction kMax has too many digits for a double and rounds
// up to 2^63.
INSTANTIATE_TEST_SUITE_P(
    EveryTypePair, PushBackMatrix,
    ::testing::Values(
        // STRING: the value text of every alternative.
        MatrixCase{DType::STRING, kAbc, kAbc}, MatrixCase{DType::STRING, std::int64_t{-7}, "-7"},
        MatrixCase{DType::STRING, 2.5, "2.500000"}, MatrixCase{DType::STRING, false, "false"},
        MatrixCase{DType::STRING, true, "true"},
        // INT64: text never converts; doubles truncate; out of range gives the minimum.
        MatrixCase{DType::INT64, kAbc, std::int64_t{0}},
        MatrixCase{DType::INT64, std::int64_t{7}, std::int64_t{7}},
        MatrixCase{DType::INT64, 3.9, std::int64_t{3}},
        MatrixCase{DType::INT64, -3.9, std::int64_t{-3}}, MatrixCase{DType::INT64, kNaN, kMin},
        MatrixCase{DType::INT64, kInf, kMin}, MatrixCase{DType::INT64, -kInf, kMin},
        MatrixCase{DType::INT64, 0x1p63, kMin}, MatrixCase{DType::INT64, -0x1p63, kMin},
        MatrixCase{DType::INT64, 9223372036854774784.0, std::int64_t{9223372036854774784}},
        MatrixCase{DType::INT64, true, std::int64_t{1}},
        MatrixCase{DType::INT64, false, std::int64_t{0}},
        // FLOAT64
        MatrixCase{DType::FLOAT64, kAbc, 0.0},
        MatrixCase{DType::FLOAT64, kMax, 9223372036854775808.0},
        MatrixCase{DType::FLOAT64, -0.0, -0.0}, MatrixCase{DType::FLOAT64, kNaN, kNaN},
        MatrixCase{DType::FLOAT64, true, 1.0}, MatrixCase{DType::FLOAT64, false, 0.0},
        // BOOL: numbers are true unless zero; NaN is true, -0.0 false; text is false.
        MatrixCase{DType::BOOL, std::string("true"), false},
        MatrixCase{DType::BOOL, std::int64_t{2}, true},
        MatrixCase{DType::BOOL, std::int64_t{0}, false}, MatrixCase{DType::BOOL, kNaN, true},
        MatrixCase{DType::BOOL, -0.0, false}, MatrixCase{DType::BOOL, 0.5, true},
        MatrixCase{DType::BOOL, true, true},
        // NULL_TYPE stores nothing and reads no value, yet the row is not null.
        MatrixCase{DType::NULL_TYPE, std::int64_t{5}, NoValue{}},
        MatrixCase{DType::NULL_TYPE, kAbc, NoValue{}}));

TEST(ColumnTest, NewColumnIsEmptyAndRefusesPositions) {
  for (const DType type :
       {DType::STRING, DType::INT64, DType::FLOAT64, DType::BOOL, DType::NULL_TYPE}) {
    Column column("c", type);
    EXPECT_EQ(column.size(), 0u);
    EXPECT_THROW(column.is_null(0), std::out_of_range);
    try {
      column.at(0);
      // Reached only when at() returned normally. FAIL leaves the test at once, so later types are
      // not tried.
      FAIL();
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "Column index out of range");
    }
  }
}

TEST(ColumnTest, Int64RawStorageHoldsPlaceholdersAndConversions) {
  Column column("n", DType::INT64);
  column.push_back(std::int64_t{7});
  column.push_null();
  column.push_back(3.9);
  column.push_back(-3.9);
  column.push_back(true);
  column.push_back(std::string("abc"));
  column.push_back(NoValue{});
  // Three rows hold 0 for different reasons: row 1 is a null, row 5 is text that did not convert,
  // row 6 is a pushed NoValue.
  EXPECT_EQ(std::get<Int64Vector>(column.data()), (Int64Vector{7, 0, 3, -3, 1, 0, 0}));
  // Only the mask tells those zeros apart: rows 1 and 6 are null, while row 5 is an ordinary 0.
  EXPECT_EQ(column.null_mask(), (NullMask{false, true, false, false, false, false, true}));
  EXPECT_EQ(column.at(1).index(), CELL_NONE);
  EXPECT_EQ(column.at(5), CellValue{std::int64_t{0}});
}

TEST(ColumnTest, NullPlaceholdersPerType) {
  Column strings("s", DType::STRING), floats("f", DType::FLOAT64), bools("b", DType::BOOL),
      nulls("z", DType::NULL_TYPE);
  // Pointers, because a braced list of Columns would hold copies and the nulls would never reach
  // the columns checked below.
  for (Column* c : {&strings, &floats, &bools, &nulls}) c->push_null();
  EXPECT_EQ(std::get<StringVector>(strings.data()), StringVector{""});
  EXPECT_EQ(std::get<Float64Vector>(floats.data()), Float64Vector{0.0});
  EXPECT_EQ(std::get<BoolVector>(bools.data()), BoolVector{false});
  // The storage stays at its first alternative after the append; the row exists only in the mask.
  EXPECT_EQ(nulls.data().index(), 0u);
  EXPECT_EQ(nulls.size(), 1u);
  EXPECT_TRUE(nulls.is_null(0));
}

TEST(ColumnTest, InconsistentTagSplitsWorkingFromThrowingOperations) {
  // A tag of 7 matches no storage, so this column is inconsistent from construction.
  Column forged("bad", static_cast<DType>(7));
  Column retagged("s", DType::STRING);
  retagged.push_back(std::string("x"));
  // Changes the tag alone: the storage remains a StringVector holding "x".
  retagged.set_dtype(DType::INT64);
  for (Column* column : {&forged, &retagged}) {
    EXPECT_NO_THROW(column->name());
    EXPECT_NO_THROW(column->size());
    EXPECT_THROW(column->at(0), std::logic_error);  // the type test comes before the position
    EXPECT_THROW(column->at(99), std::logic_error);
    EXPECT_THROW(column->push_back(std::int64_t{1}), std::logic_error);
    EXPECT_THROW(column->push_null(), std::logic_error);
    EXPECT_THROW(column->clone(), std::logic_error);
    EXPECT_THROW(column->data(), std::logic_error);
    EXPECT_THROW(column->memory_usage(), std::logic_error);
  }
  // Asked of the retagged column only, since the forged one has no row 0.
  EXPECT_FALSE(retagged.is_null(0));
  EXPECT_EQ(retagged.size(), 1u);  // failed appends left it unchanged
  try {
    forged.assert_type_consistency();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Column type inconsistency: dtype does not match data variant");
  }
}

TEST(ColumnTest, CloneIsIndependent) {
  Column source("s", DType::STRING);
  source.push_back(std::string("a"));
  Column copy = source.clone();
  // The two sides grow by different amounts, one row here and two in the source. Shared storage
  // would show 4 rows on both sides instead of 2 and 3.
  copy.push_back(std::string("b"));
  source.push_null();
  source.push_null();
  EXPECT_EQ(copy.size(), 2u);
  EXPECT_EQ(source.size(), 3u);
  EXPECT_EQ(copy.name(), "s");
}

TEST(ColumnTest, MismatchedStorageAndMaskAreRefused) {
  // Both directions are tried: more flags than values here, then more values than flags.
  EXPECT_THROW(Column("c", DType::INT64, Int64Vector{1, 2}, NullMask{false, false, true}),
               std::length_error);
  EXPECT_THROW(Column("c", DType::INT64, Int64Vector{1, 2, 3}, NullMask{false}), std::length_error);
  // A NULL_TYPE column has only its mask.
  EXPECT_EQ(Column("c", DType::NULL_TYPE, NoValue{}, NullMask{true, false}).size(), 2u);
}

TEST(ColumnTest, MemoryUsageCountsCapacities) {
  Column nulls("name", DType::NULL_TYPE);
  EXPECT_EQ(nulls.memory_usage(), sizeof(Column) + nulls.name().capacity());

  Column ints("i", DType::INT64);
  // Reserving leaves the size at 0, so a figure based on sizes rather than capacities would miss
  // this memory.
  ints.reserve(100);
  // A reference is needed: a copied vector may have a smaller capacity than the column's own.
  const auto& values = std::get<Int64Vector>(ints.data());
  // The mask counts one bit per row of capacity, hence the division by 8; each int64 value takes 8
  // bytes.
  EXPECT_EQ(ints.memory_usage(), sizeof(Column) + ints.name().capacity() +
                                     ints.null_mask().capacity() / 8 + values.capacity() * 8);

  Column strings("s", DType::STRING);
  // 100 characters are too long for a string's inline buffer, so the text has a heap block of its
  // own.
  strings.push_back(std::string(100, 'x'));
  const auto& texts = std::get<StringVector>(strings.data());
  // A text column counts twice over: the string objects for the vector's whole capacity, plus the
  // character capacity of each text.
  EXPECT_EQ(strings.memory_usage(),
            sizeof(Column) + strings.name().capacity() + strings.null_mask().capacity() / 8 +
                texts.capacity() * sizeof(std::string) + texts[0].capacity());
}

TEST(ColumnTest, ExportedViewsBlockAppendsUntilReleased) {
  Column column("f", DType::FLOAT64);
  column.push_back(1.0);
  column.add_storage_view();
  // An append may reallocate the vector, which would leave a view pointing at freed memory.
  EXPECT_THROW(column.push_back(2.0), std::runtime_error);
  EXPECT_THROW(column.push_null(), std::runtime_error);
  // The refused appends must leave no partial row behind.
  EXPECT_EQ(column.size(), 1u);
  Column copy = column;  // a copy owns fresh storage: nothing views it
  EXPECT_NO_THROW(copy.push_back(3.0));
  // Balances the single add_storage_view above, after which appends work again.
  column.remove_storage_view();
  EXPECT_NO_THROW(column.push_back(2.0));
}

}  // namespace
}  // namespace pelto
