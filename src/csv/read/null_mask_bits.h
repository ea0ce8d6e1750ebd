// Clears bits of a null mask by index, word by word where the library's layout allows.
#pragma once

#include <cstdint>

#include "core/column_data.h"
#include "csv/read/staged_rows.h"

#if defined(__GLIBCXX__) && __SIZEOF_LONG__ == 8
#define PELTO_NULL_MASK_WORDS 1
#else
#define PELTO_NULL_MASK_WORDS 0
#endif

namespace pelto {

// libstdc++ keeps a vector<bool>'s bits in 64-bit words, bit i of the vector at bit i % 64 of
// word i / 64, and hands out the first word through its iterator; writing the word directly
// saves the signed index arithmetic of operator[] on every row. Other libraries get
// operator[]. The pointer stays valid while the mask is neither resized nor moved.
class NullMaskBits {
 public:
  NullMaskBits() = default;
  explicit NullMaskBits(NullMask& mask)
#if PELTO_NULL_MASK_WORDS
      : words_(mask.begin()._M_p)
#else
      : mask_(&mask)
#endif
  {
  }

#if PELTO_NULL_MASK_WORDS
  // Over one bare mask word (a staged one) that holds the bits of rows first.. first + 63;
  // `first` is a multiple of 64.
  NullMaskBits(unsigned long& word, std::uint64_t first)
      : words_(RowSlots<unsigned long>::rebased(&word, first >> 6)) {}
  unsigned long& word_of(std::uint64_t row) const {
    return words_[row >> 6];
  }
#endif

  void set_present(std::uint64_t row) {
#if PELTO_NULL_MASK_WORDS
    words_[row >> 6] &= ~(std::uint64_t{1} << (row & 63));
#else
    (*mask_)[row] = false;
#endif
  }

 private:
#if PELTO_NULL_MASK_WORDS
  RowSlots<unsigned long> words_;
#else
  NullMask* mask_ = nullptr;
#endif
};

}  // namespace pelto
