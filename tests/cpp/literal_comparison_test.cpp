// The vector loops of `column op literal` against the portable ones on a fixed seed, over
// sizes around word edges, every comparison, NaN and the int64 extremes.
#include "clean/literal_comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace pelto {
namespace {

// 63, 64 and 65 rows surround a word edge; 200 and 1027 rows are several full words with a last
// word that is only partly used.
constexpr std::size_t kSizes[] = {0, 1, 63, 64, 65, 200, 1027};
constexpr Comparison kComparisons[] = {Comparison::EQUAL,   Comparison::NOT_EQUAL,
                                       Comparison::LESS,    Comparison::LESS_EQUAL,
                                       Comparison::GREATER, Comparison::GREATER_EQUAL};

TEST(LiteralComparisonTest, NumberWordsMatchThePortableLoop) {
  std::mt19937_64 random(20270104);
  // These values serve both as cells and as literals, so equality is met at the int64 limits too,
  // where a comparison done by subtraction would overflow.
  const std::int64_t extremes[] = {std::numeric_limits<std::int64_t>::min(), -1, 0, 3,
                                   std::numeric_limits<std::int64_t>::max()};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN is unequal even to itself, and -0.0 equals 0.0 although their bits differ, so comparing
  // bit patterns would fail here.
  const double specials[] = {nan, -0.0, 0.0, 3.0, std::numeric_limits<double>::infinity()};
  for (const std::size_t rows : kSizes) {
    std::vector<std::int64_t> ints(rows);
    std::vector<double> doubles(rows);
    for (std::size_t row = 0; row < rows; ++row) {
      // About a quarter of the cells are extremes and the rest are 0 to 6, close around the
      // literals 0 and 3. The index `% 5` must match the length of the arrays.
      ints[row] =
          random() % 4 == 0 ? extremes[random() % 5] : static_cast<std::int64_t>(random() % 7);
      doubles[row] = random() % 4 == 0 ? specials[random() % 5] : static_cast<double>(random() % 7);
    }
    for (const Comparison comparison : kComparisons) {
      for (const std::int64_t literal : extremes) {
        EXPECT_EQ(compared_words(ints, comparison, literal),
                  compared_words_by_loop(ints, comparison, literal))
            << rows << " rows, literal " << literal;
      }
      for (const double literal : specials) {
        EXPECT_EQ(compared_words(doubles, comparison, literal),
                  compared_words_by_loop(doubles, comparison, literal))
            << rows << " rows, literal " << literal;
      }
    }
  }
  // The portable loop itself, on the cases the vector one must agree with.
  const std::vector<double> values = {nan, 1.0, 2.0};
  // Row 0 is the lowest bit. NaN != 1.0 holds, 1.0 != 1.0 does not and 2.0 != 1.0 does, which
  // gives 101; with a NaN literal no ordered comparison holds, and only 2.0 is greater than 1.0,
  // which gives 100.
  EXPECT_EQ(compared_words_by_loop(values, Comparison::NOT_EQUAL, 1.0).at(0), 0b101U);
  EXPECT_EQ(compared_words_by_loop(values, Comparison::LESS_EQUAL, nan).at(0), 0U);
  EXPECT_EQ(compared_words_by_loop(values, Comparison::GREATER, 1.0).at(0), 0b100U);
}

TEST(LiteralComparisonTest, ViewWordsMatchThePortableLoop) {
  std::mt19937_64 random(20270105);
  const TextView wanted = TextView::inline_text("FI");
  // Each near miss defeats a partial comparison: "FJ" has the same length, "F" is a prefix, and
  // "FI " and the long block text begin with the wanted bytes but differ in length.
  const TextView near_misses[] = {TextView::inline_text("FJ"), TextView::inline_text("F"),
                                  TextView::inline_text("FI "),
                                  TextView::in_block("FIxxxxxxxxxxxx", 0, 0)};
  for (const std::size_t rows : kSizes) {
    std::vector<TextView> views(rows);
    for (TextView& view : views) view = random() % 3 == 0 ? wanted : near_misses[random() % 4];
    for (const bool equal : {true, false}) {
      const std::vector<BitWord> words = same_view_words(views, wanted, equal);
      EXPECT_EQ(words, same_view_words_by_loop(views, wanted, equal)) << rows << " rows";
      // Each bit is also checked against same_view_bytes, so an error shared by both loops would
      // show.
      for (std::size_t row = 0; row < rows; ++row) {
        const bool set = (words[row / kWordBits] >> (row % kWordBits)) & 1;
        EXPECT_EQ(set, same_view_bytes(views[row], wanted) == equal) << "row " << row;
      }
      // Bits past the last row must be zero even for `equal` false, where a bare negation would
      // set them: with 65 rows, the last word shifted right by 1 must be 0. The condition also
      // keeps back() off the empty vector of 0 rows.
      if (rows % kWordBits != 0) {
        EXPECT_EQ(words.back() >> (rows % kWordBits), 0U);
      }
    }
  }
}

}  // namespace
}  // namespace pelto
