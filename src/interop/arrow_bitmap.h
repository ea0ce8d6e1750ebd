// Reading Arrow bitmaps (least significant bit first, at any bit offset) 64 bits at a time,
// and growing a packed bit sequence across chunks.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "clean/bit_words.h"

namespace pelto {

// Bits [first, first + count) of `bitmap`, count at most 64, in the low bits of a word.
// Reads only the bytes those bits lie in.
inline BitWord read_bitmap_word(const std::uint8_t* bitmap, std::int64_t first, int count) {
  const std::uint8_t* start = bitmap + first / 8;
  const int shift = static_cast<int>(first % 8);
  const int bytes = (shift + count + 7) / 8;
  BitWord word = 0;
  std::memcpy(&word, start, bytes > 8 ? 8 : bytes);
  word >>= shift;
  if (bytes > 8) word |= BitWord{start[8]} << (64 - shift);
  return count == 64 ? word : word & ((BitWord{1} << count) - 1);
}

class BitAppender {
 public:
  // Appends the low `count` bits of `word` (the others must be 0).
  void append(BitWord word, int count) {
    const std::size_t used = size_ % kWordBits;
    if (used == 0) {
      words_.push_back(word);
    } else {
      words_.back() |= word << used;
      if (used + count > kWordBits) words_.push_back(word >> (kWordBits - used));
    }
    size_ += static_cast<std::size_t>(count);
  }
  void append_bits(const std::vector<BitWord>& words, std::size_t count) {
    for (std::size_t w = 0; w < words.size(); ++w) {
      const std::size_t left = count - w * kWordBits;
      append(words[w], static_cast<int>(left < kWordBits ? left : kWordBits));
    }
  }
  std::size_t size() const { return size_; }
  bool bit(std::size_t i) const { return (words_[i / kWordBits] >> (i % kWordBits)) & 1; }
  std::vector<bool> bits() const { return bits_from_words(words_, size_); }

 private:
  std::vector<BitWord> words_;
  std::size_t size_ = 0;
};

}  // namespace pelto
