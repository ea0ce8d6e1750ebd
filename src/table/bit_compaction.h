// Compaction of bit words by a keep mask (the software form of a parallel bit extract): what
// filters use to build null and bool bits a word at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/bit_words.h"

namespace pelto {

inline constexpr BitWord kAllBits = ~BitWord{0};

struct ExtractedBits {
  BitWord bits;
  unsigned count;  // of set bits in the keep word
};

// The bits of `bits` at the set bits of `keep`, packed from bit 0 in order (a parallel bit
// extract), with their number: the processor's instructions where it has fast ones, else a
// loop over `keep`.
ExtractedBits extract_kept_bits(BitWord bits, BitWord keep);
inline BitWord extract_bits(BitWord bits, BitWord keep) {
  return extract_kept_bits(bits, keep).bits;
}
// The same by a loop over the kept bits: what processors without a fast instruction run.
BitWord extract_bits_by_loop(BitWord bits, BitWord keep);

// The number of set bits in `words`.
std::uint64_t count_set_bits(std::span<const BitWord> words);

// Growing bit storage for `bits` bits: each append ors in the bits of one source word that
// a keep word selects.
class KeptBitsAppender {
 public:
  explicit KeptBitsAppender(std::size_t bits) : words_(word_count(bits), 0) {}

  void append(BitWord bits, BitWord keep) {
    const ExtractedBits kept =
        keep == kAllBits ? ExtractedBits{bits, kWordBits} : extract_kept_bits(bits, keep);
    const BitWord packed = kept.bits;
    const std::size_t count = kept.count;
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

// The mask packed one bit per row, bits past the end clear.
std::vector<BitWord> packed_mask(std::span<const bool> mask);
std::vector<BitWord> packed_mask_by_loop(std::span<const bool> mask);

}  // namespace pelto
