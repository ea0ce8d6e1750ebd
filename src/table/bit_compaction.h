// Compaction of bit words by a keep mask (the software form of a parallel bit extract): what
// filters use to build null and bool bits a word at a time.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "core/bit_words.h"

namespace pelto {

inline constexpr BitWord kAllBits = ~BitWord{0};

// Growing bit storage for `bits` bits: each append ors in the bits of one source word that
// a keep word selects.
class BitAppender {
 public:
  explicit BitAppender(std::size_t bits) : words_(word_count(bits), 0) {}

  void append(BitWord bits, BitWord keep) {
    BitWord packed = bits;
    std::size_t count = kWordBits;
    if (keep != kAllBits) {
      packed = 0;
      count = 0;
      for (BitWord rest = keep; rest != 0; rest &= rest - 1) {
        packed |= ((bits >> std::countr_zero(rest)) & 1) << count++;
      }
    }
    if (count == 0) return;
    const std::size_t shift = next_ % kWordBits;
    words_[next_ / kWordBits] |= packed << shift;
    if (shift != 0 && shift + count > kWordBits) {
      words_[next_ / kWordBits + 1] |= packed >> (kWordBits - shift);
    }
    next_ += count;
  }

  std::vector<BitWord> finish() && { return std::move(words_); }

 private:
  std::vector<BitWord> words_;
  std::size_t next_ = 0;
};

// The bits of `word_of(w)` at the set bits of `kept[w]`, in order; `kept_rows` is the number
// of set bits in `kept`.
template <class WordOf>
std::vector<BitWord> compacted_bits(const WordOf& word_of, std::span<const BitWord> kept,
                                    std::uint64_t kept_rows) {
  BitAppender result(kept_rows);
  for (std::size_t w = 0; w < kept.size(); ++w) {
    if (kept[w] != 0) result.append(word_of(w), kept[w]);
  }
  return std::move(result).finish();
}

// The mask packed one bit per row, bits past the end clear.
inline std::vector<BitWord> packed_mask(std::span<const bool> mask) {
  std::vector<BitWord> words(word_count(mask.size()), 0);
  for (std::size_t w = 0; w < words.size(); ++w) {
    const std::size_t first = w * kWordBits;
    const std::size_t count = std::min(kWordBits, mask.size() - first);
    BitWord word = 0;
    for (std::size_t k = 0; k < count; ++k) {
      word |= static_cast<BitWord>(mask[first + k]) << k;
    }
    words[w] = word;
  }
  return words;
}

}  // namespace pelto
