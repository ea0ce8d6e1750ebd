// The vector loops of row compaction against the portable ones, on a fixed seed: sizes around
// word edges, masks from empty to full, with and without nulls. Inputs hold exactly their rows,
// so a read past the last one shows under the sanitizers.
#include "table/kept_elements.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "table/bit_compaction.h"

namespace pelto {
namespace {

// The sizes sit around 64-bit word edges: 0 gives no mask words at all, 63, 64 and 65 end just
// before, on and after an edge, and 4099 fills 64 words and leaves 3 rows over.
constexpr std::size_t kSizes[] = {0, 1, 7, 63, 64, 65, 130, 1000, 4099};
// Densities 0.0 and 1.0 give exactly empty and exactly full masks; the three between mix kept and
// dropped rows within a word.
constexpr double kDensities[] = {0.0, 0.03, 0.5, 0.97, 1.0};

// Row r is bit r % kWordBits of word r / kWordBits. Bits past the last row stay zero, so a count
// of set bits over the words is the number of chosen rows.
std::vector<BitWord> random_bits(std::mt19937_64& random, std::size_t rows, double density) {
  std::bernoulli_distribution set(density);
  std::vector<BitWord> words(word_count(rows), 0);
  for (std::size_t row = 0; row < rows; ++row) {
    if (set(random)) words[row / kWordBits] |= BitWord{1} << (row % kWordBits);
  }
  return words;
}

TEST(KeptElementsTest, ValueCompactionMatchesThePortableLoop) {
  std::mt19937_64 random(20270104);
  for (const std::size_t rows : kSizes) {
    for (const double density : kDensities) {
      for (const bool with_nulls : {false, true}) {
        std::vector<std::uint64_t> values(rows);
        // Setting the low bit makes each value odd, so a 0 in the output can only come from a null
        // row.
        for (auto& value : values) value = random() | 1;  // never the placeholder
        const std::vector<BitWord> kept = random_bits(random, rows, density);
        const std::vector<BitWord> nulls = random_bits(random, rows, 0.1);
        const BitWord* null_words = with_nulls ? nulls.data() : nullptr;
        const std::size_t expected_rows = count_set_bits(kept);
        // Both outputs have kCompactionSlack elements of room past the kept rows. What lands there
        // is not part of the result, so the vectors are cut to expected_rows before they are
        // compared.
        std::vector<std::uint64_t> chosen(expected_rows + kCompactionSlack);
        std::vector<std::uint64_t> portable(expected_rows + kCompactionSlack);
        ASSERT_EQ(compact_values(values.data(), rows, kept, null_words, chosen.data()),
                  expected_rows);
        ASSERT_EQ(compact_values_by_loop(values.data(), rows, kept, null_words, portable.data()),
                  expected_rows);
        chosen.resize(expected_rows);
        portable.resize(expected_rows);
        EXPECT_EQ(chosen, portable) << rows << " rows, density " << density;
        // Two loops with the same mistake would still agree, so the portable result is also
        // checked row by row. `next` moves for kept rows only: with rows 0 and 2 kept, row 2 is
        // looked up at portable[1].
        std::size_t next = 0;
        for (std::size_t row = 0; row < rows; ++row) {
          if (((kept[row / kWordBits] >> (row % kWordBits)) & 1) == 0) continue;
          const bool null = with_nulls && ((nulls[row / kWordBits] >> (row % kWordBits)) & 1);
          EXPECT_EQ(portable[next++], null ? 0 : values[row]) << "row " << row;
        }
      }
    }
  }
}

TEST(KeptElementsTest, ViewCompactionMatchesThePortableLoopAndCountsBlockBytes) {
  std::mt19937_64 random(20270105);
  std::uniform_int_distribution<std::int32_t> length(0, 30);
  for (const std::size_t rows : kSizes) {
    for (const double density : kDensities) {
      std::vector<TextView> views(rows);
      for (TextView& view : views) {
        view.length = length(random);
        // The bodies are random bytes and point at no real text, so these views may be moved and
        // measured but their text must not be followed. The 16 random bytes have to cover the
        // whole body that memcpy fills.
        const std::uint64_t body[2] = {random(), random()};
        std::memcpy(view.body.data(), body, view.body.size());
      }
      const std::vector<BitWord> kept = random_bits(random, rows, density);
      const std::size_t expected_rows = count_set_bits(kept);
      // Only kept views whose text is not inline add their length; inline texts and dropped rows
      // add nothing.
      std::uint64_t expected_bytes = 0;
      for (std::size_t row = 0; row < rows; ++row) {
        if ((kept[row / kWordBits] >> (row % kWordBits)) & 1) {
          expected_bytes += views[row].is_inline() ? 0 : views[row].length;
        }
      }
      std::vector<TextView> chosen(expected_rows + kCompactionSlack);
      std::vector<TextView> portable(expected_rows + kCompactionSlack);
      // Starting at 7 tells adding from overwriting: with 40 block bytes kept the counter must end
      // at 47, where a plain assignment would leave 40.
      std::uint64_t chosen_bytes = 7;  // counts are added
      std::uint64_t portable_bytes = 7;
      ASSERT_EQ(compact_views(views.data(), rows, kept, chosen.data(), &chosen_bytes),
                expected_rows);
      ASSERT_EQ(compact_views_by_loop(views.data(), rows, kept, portable.data(), &portable_bytes),
                expected_rows);
      EXPECT_EQ(chosen_bytes, 7 + expected_bytes);
      EXPECT_EQ(portable_bytes, 7 + expected_bytes);
      // Whole views are compared as bytes, body included, and only over the kept rows, so the
      // slack behind them does not count.
      EXPECT_EQ(std::memcmp(chosen.data(), portable.data(), expected_rows * sizeof(TextView)), 0)
          << rows << " rows, density " << density;
      // The byte counter is optional: with a null pointer the call must still return the same
      // number of rows.
      EXPECT_EQ(compact_views(views.data(), rows, kept, chosen.data(), nullptr), expected_rows);
    }
  }
}

TEST(KeptElementsTest, MaskPackingAndBitCountsMatchThePortableLoops) {
  std::mt19937_64 random(20270106);
  for (const std::size_t rows : kSizes) {
    const std::unique_ptr<bool[]> mask(new bool[rows]);  // std::vector<bool> is packed
    for (std::size_t row = 0; row < rows; ++row) mask[row] = random() % 2 != 0;
    const std::span<const bool> bools(mask.get(), rows);
    const std::vector<BitWord> packed = packed_mask(bools);
    EXPECT_EQ(packed, packed_mask_by_loop(bools)) << rows << " rows";
    std::uint64_t expected = 0;
    for (const BitWord word : packed) expected += static_cast<std::uint64_t>(std::popcount(word));
    EXPECT_EQ(count_set_bits(packed), expected);
    // The count must follow the mask word alone, so the source bits can be random.
    for (std::size_t w = 0; w < packed.size(); ++w) {
      const ExtractedBits extracted = extract_kept_bits(random(), packed[w]);
      EXPECT_EQ(extracted.count, static_cast<unsigned>(std::popcount(packed[w])));
    }
  }
}

}  // namespace
}  // namespace pelto
