// Word access to packed bool vectors.
#include "core/bit_words.h"

#include <cstring>

namespace pelto {

#if defined(__GLIBCXX__)
// The code below reads and writes the vector's own storage as BitWords, which needs equal word
// widths.
static_assert(sizeof(std::_Bit_type) == sizeof(BitWord));

// Borrows the storage: `bits` must outlive the reader and not reallocate.
BitReader::BitReader(const std::vector<bool>& bits)
    : words_(reinterpret_cast<const BitWord*>(bits.begin()._M_p)), size_(bits.size()) {}

std::vector<bool> bits_from_words(std::span<const BitWord> words, std::size_t size) {
  std::vector<bool> bits(size);
  // An empty vector may have null pointers, which memcpy does not accept even for zero bytes.
  if (size > 0) std::memcpy(bits.begin()._M_p, words.data(), word_count(size) * sizeof(BitWord));
  return bits;
}
#else
BitReader::BitReader(const std::vector<bool>& bits)
    : words_(nullptr), size_(bits.size()), copy_(word_count(bits.size()) + 1, 0) {
  for (std::size_t i = 0; i < size_; ++i) {
    // Bit 70 lands in word 1 at position 6, the layout bit() reads.
    if (bits[i]) copy_[i / kWordBits] |= BitWord{1} << (i % kWordBits);
  }
  words_ = copy_.data();
}

std::vector<bool> bits_from_words(std::span<const BitWord> words, std::size_t size) {
  std::vector<bool> bits(size);
  for (std::size_t i = 0; i < size; ++i) bits[i] = (words[i / kWordBits] >> (i % kWordBits)) & 1;
  return bits;
}
#endif

// Goes through word(), which masks the tail: for 70 bits, only the low 6 of word 1 count.
bool BitReader::any() const {
  for (std::size_t w = 0; w < word_count(size_); ++w) {
    if (word(w) != 0) return true;
  }
  return false;
}

}  // namespace pelto
