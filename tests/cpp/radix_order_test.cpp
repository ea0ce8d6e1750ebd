// Orders without comparisons against std::stable_sort over random keys with fixed seeds.
#include "clean/radix_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <string>

#include "clean/place_rows.h"
#include "clean/text_rank_order.h"

namespace pelto {
namespace {

// The stable order of the rows by `before`, nulls at one end.
template <class Before>
RowPositions reference_order(const NullMask& nulls, bool nulls_last, const Before& before) {
  RowPositions order(nulls.size());
  // Sorting starts from ascending row numbers, so the stable sort leaves equal keys in row order.
  std::iota(order.begin(), order.end(), std::uint64_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::uint64_t a, std::uint64_t b) {
    // Two nulls compare as equal and keep their row order. With one null and nulls_last true, the
    // row that is not null goes first; with false, the null does. `before` therefore never sees a
    // null row.
    if (nulls[a] || nulls[b]) return nulls[a] != nulls[b] && nulls[a] != nulls_last;
    return before(a, b);
  });
  return order;
}

// Narrow values run from -500 to 499. Wide ones mix the int64 limits with random numbers shifted
// right by 0 to 63 bits, so that many magnitudes and both signs occur.
std::int64_t random_value(std::mt19937_64& rng, bool wide) {
  static constexpr std::int64_t kExtremes[] = {std::numeric_limits<std::int64_t>::min(),
                                               std::numeric_limits<std::int64_t>::max(), -1, 0};
  if (!wide) return static_cast<std::int64_t>(rng() % 1000) - 500;
  if (rng() % 5 == 0) return kExtremes[rng() % 4];
  return static_cast<std::int64_t>(rng()) >> (rng() % 64);
}

TEST(RadixOrderTest, Int64OrderIsStableSortOverSmallAndWideRanges) {
  std::mt19937_64 rng(20270104);
  for (const bool wide : {false, true}) {
    // 5000 rows over at most 1000 narrow values must hold many ties, which is what makes a lost
    // stability visible.
    Int64Vector values(5000);
    NullMask nulls(values.size(), false);
    for (std::size_t row = 0; row < values.size(); ++row) {
      values[row] = random_value(rng, wide);
      nulls[row] = rng() % 10 == 0;
    }
    for (const bool descending : {false, true}) {
      for (const bool nulls_last : {false, true}) {
        const RowPositions expected = reference_order(nulls, nulls_last, [&](auto a, auto b) {
          // Descending swaps the operands instead of reversing the finished order, because a
          // reversal would also turn tied rows around.
          return descending ? values[b] < values[a] : values[a] < values[b];
        });
        EXPECT_EQ(int64_order(values, BitReader(nulls), descending, nulls_last), expected)
            << wide << descending << nulls_last;
      }
    }
  }
}

TEST(RadixOrderTest, TextPlacesMoveRowsIntoByteOrder) {
  std::mt19937_64 rng(7);
  // In byte order "B" comes before "a", and the multibyte letters come after "z" because their
  // bytes compare as unsigned. The empty piece and a count of 0 also yield empty texts.
  const std::string letters[] = {"a", "B", "\xc3\xa4", "", "z", "\xe2\x82\xac"};
  StringVector texts(3000);
  NullMask nulls(texts.size(), false);
  for (std::size_t row = 0; row < texts.size(); ++row) {
    for (std::size_t n = rng() % 4; n > 0; --n) texts[row] += letters[rng() % 6];
    nulls[row] = rng() % 8 == 0;
    // A null row holds the same empty text as some rows that are not null, so only the mask can
    // tell them apart.
    if (nulls[row]) texts[row].clear();
  }
  const Frame frame({Column("s", DType::STRING, texts, nulls)});
  for (const bool descending : {false, true}) {
    const RowPositions expected = reference_order(nulls, true, [&](auto a, auto b) {
      return descending ? texts[b] < texts[a] : texts[a] < texts[b];
    });
    // Places are the inverse of an order: they give each row its target position. The order {2, 0,
    // 1} corresponds to the places {1, 2, 0}, since row 2 moves to position 0.
    const RowPositions places = text_places(StringVectorCells(texts, nulls), descending, true);
    EXPECT_EQ(order_of_places(places), expected);
    const Frame placed = place_rows(frame, places);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(placed.column(0).at(i), frame.column(0).at(expected[i])) << i;
    }
  }
}

}  // namespace
}  // namespace pelto
