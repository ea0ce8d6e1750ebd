// Null masks and bool storage (packed std::vector<bool>) read and built 64 bits at a time.
// libstdc++ keeps the bits in an array of 64-bit words, used in place; with another standard
// library the words are copied bit by bit, which gives the same results more slowly.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

namespace pelto {

using BitWord = std::uint64_t;
inline constexpr std::size_t kWordBits = 64;

constexpr std::size_t word_count(std::size_t bits) {
  return (bits + kWordBits - 1) / kWordBits;
}

class BitReader {
 public:
  explicit BitReader(const std::vector<bool>& bits);

  std::size_t size() const { return size_; }
  // Bits past the end read as 0.
  BitWord word(std::size_t w) const {
    const std::size_t tail = size_ - w * kWordBits;
    return tail >= kWordBits ? words_[w] : words_[w] & ((BitWord{1} << tail) - 1);
  }
  bool bit(std::size_t i) const { return (words_[i / kWordBits] >> (i % kWordBits)) & 1; }
  bool operator[](std::size_t i) const { return bit(i); }
  bool any() const;
  // The words in place; bits past the end may be set.
  const BitWord* words() const { return words_; }

 private:
  const BitWord* words_;
  std::size_t size_;
  std::vector<BitWord> copy_;
};

// Calls visit(i) for every set bit i of the words, in ascending order.
template <class Visit>
void for_each_set_bit(std::span<const BitWord> words, Visit visit) {
  for (std::size_t w = 0; w < words.size(); ++w) {
    for (BitWord word = words[w]; word != 0; word &= word - 1) {
      visit(w * kWordBits + static_cast<std::size_t>(std::countr_zero(word)));
    }
  }
}

template <class Visit>
void for_each_set_bit(const BitReader& bits, Visit visit) {
  for (std::size_t w = 0; w < word_count(bits.size()); ++w) {
    for (BitWord word = bits.word(w); word != 0; word &= word - 1) {
      visit(w * kWordBits + static_cast<std::size_t>(std::countr_zero(word)));
    }
  }
}

inline void set_bit(std::vector<BitWord>& words, std::size_t i) {
  words[i / kWordBits] |= BitWord{1} << (i % kWordBits);
}

// A packed bool vector of `size` bits taken from `words`.
std::vector<bool> bits_from_words(std::span<const BitWord> words, std::size_t size);

// The bits at `rows`, in list order, each word filled in a register and stored once; a bit
// whose row fails keep(row) reads as clear. Branch-free: listed rows are often random.
template <class Keep>
std::vector<BitWord> gathered_bit_words(const BitReader& bits, std::span<const std::uint64_t> rows,
                                        const Keep& keep) {
  std::vector<BitWord> words(word_count(rows.size()), 0);
  for (std::size_t w = 0; w < words.size(); ++w) {
    const std::size_t first = w * kWordBits;
    const std::size_t count = rows.size() - first < kWordBits ? rows.size() - first : kWordBits;
    BitWord word = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint64_t row = rows[first + k];
      word |= (static_cast<BitWord>(bits.bit(row)) & static_cast<BitWord>(keep(row))) << k;
    }
    words[w] = word;
  }
  return words;
}

}  // namespace pelto
