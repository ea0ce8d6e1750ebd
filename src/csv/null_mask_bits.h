// Clears bits of a null mask by index, word by word where the library's layout allows.
#pragma once

#include <cstdint>

#include "core/column_data.h"

namespace pelto {

// libstdc++ keeps a vector<bool>'s bits in 64-bit words, bit i of the vector at bit i % 64 of
// word i / 64, and hands out the first word through its iterator; writing the word directly
// saves the signed index arithmetic of operator[] on every row. Other libraries get
// operator[]. The pointer stays valid while the mask is neither resized nor moved.
class NullMaskBits {
 public:
  NullMaskBits() = default;
  explicit NullMaskBits(NullMask& mask)
#if defined(__GLIBCXX__) && __SIZEOF_LONG__ == 8
      : words_(mask.begin()._M_p)
#else
      : mask_(&mask)
#endif
  {
  }

  void set_present(std::uint64_t row) {
#if defined(__GLIBCXX__) && __SIZEOF_LONG__ == 8
    words_[row >> 6] &= ~(std::uint64_t{1} << (row & 63));
#else
    (*mask_)[row] = false;
#endif
  }

 private:
#if defined(__GLIBCXX__) && __SIZEOF_LONG__ == 8
  unsigned long* words_ = nullptr;
#else
  NullMask* mask_ = nullptr;
#endif
};

}  // namespace pelto
