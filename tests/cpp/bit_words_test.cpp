// Word access to packed bool vectors, around word boundaries.
#include "core/bit_words.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelto {
namespace {

// Builds vectors with a known bit pattern and checks that reading them by bit, by word and by
// visiting set bits agrees, and that the words rebuild the same vector. A second case checks that
// a word read hides storage past the vector's size.
std::vector<bool> pattern(std::size_t size) {
  std::vector<bool> bits(size);
  for (std::size_t i = 0; i < size; ++i) bits[i] = i % 3 == 0 || i % 7 == 0;
  return bits;
}

TEST(BitWordsTest, ReadsBuildsAndVisitsEveryBit) {
  for (const std::size_t size : {0u, 1u, 63u, 64u, 65u, 128u, 130u}) {
    const auto bits = pattern(size);
    const BitReader reader(bits);
    std::vector<BitWord> words(word_count(size));
    std::vector<std::size_t> set;
    for (std::size_t w = 0; w < words.size(); ++w) words[w] = reader.word(w);
    for_each_set_bit(reader, [&set](std::size_t i) { set.push_back(i); });
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < size; ++i) {
      EXPECT_EQ(reader.bit(i), bits[i]);
      if (bits[i]) expected.push_back(i);
    }
    EXPECT_EQ(set, expected) << size;
    EXPECT_EQ(bits_from_words(words, size), bits) << size;
    // Bit 0 is set in every non-empty pattern, so only size 0 expects false.
    EXPECT_EQ(reader.any(), !expected.empty());
  }
}

TEST(BitWordsTest, BitsPastTheEndReadAsZero) {
  std::vector<bool> bits(70, true);
  bits.resize(66);  // the dropped bits stay set in the last word's storage
  const BitReader reader(bits);
  // Word 1 starts at bit 64, so with 66 bits only its two lowest belong to the vector.
  EXPECT_EQ(reader.word(1), BitWord{0b11});
}

}  // namespace
}  // namespace pelto
