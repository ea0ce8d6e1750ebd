// Compaction of bit words by a keep mask (the software form of a parallel bit extract): what
// filters use to build null and bool bits a word at a time.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/bit_words.h"

namespace pelto {

inline constexpr BitWord kAllBits = ~BitWord{0};

// The bits of `bits` at the set bits of `keep`, packed from bit 0 in order (a parallel bit
// extract): the processor's instruction where it has a fast one, else a loop over `keep`.
BitWord extract_bits(BitWord bits, BitWord keep);
// The same by a loop over the kept bits: what processors without a fast instruction run.
BitWord extract_bits_by_loop(BitWord bits, BitWord keep);

// Growing bit storage for `bits` bits: each append ors in the bits of one source word that
// a keep word selects.
class KeptBitsAppender {
 public:
  explicit KeptBitsAppender(std::size_t bits) : words_(word_count(bits), 0) {}

  void append(BitWord bits, BitWord keep) {
    const BitWord packed = keep == kAllBits ? bits : extract_bits(bits, keep);
    const auto count = static_cast<std::size_t>(std::popcount(keep));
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
  KeptBitsAppender result(kept_rows);
  for (std::size_t w = 0; w < kept.size(); ++w) {
    if (kept[w] != 0) result.append(word_of(w), kept[w]);
  }
  return std::move(result).finish();
}

// The mask packed one bit per row, bits past the end clear. Eight bools (bytes of 0 or 1) are
// read as one integer whose multiple by kGatherBytes holds byte i's bit at bit 56 + i.
inline std::vector<BitWord> packed_mask(std::span<const bool> mask) {
  constexpr std::uint64_t kGatherBytes = 0x0102040810204080;
  std::vector<BitWord> words(word_count(mask.size()), 0);
  const std::size_t whole_bytes = mask.size() / 8;
  for (std::size_t i = 0; i < whole_bytes; ++i) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, mask.data() + i * 8, sizeof eight);
    words[i / 8] |= ((eight * kGatherBytes) >> 56) << (i % 8 * 8);
  }
  for (std::size_t row = whole_bytes * 8; row < mask.size(); ++row) {
    words[row / kWordBits] |= static_cast<BitWord>(mask[row]) << (row % kWordBits);
  }
  return words;
}

}  // namespace pelto
