// The ASCII case change of inline views a batch at a time: a column of short ASCII texts
// changes four views to an AVX-512 register, where the CPU has it, with no branch per view.
#pragma once

#include <cstddef>

#include "table/text_column.h"

namespace pelto {

inline constexpr std::size_t kViewCaseBatch = 16;

struct ViewCaseBatch {
  std::size_t converted;  // the leading views of the batch written to `out`
  bool changed;
};

// Writes to `out` the leading views of `views` (count at most kViewCaseBatch) that are ASCII
// texts of 0 to 12 bytes, inline, with their letters from `first_letter` ('A' or 'a') to
// first_letter + 25 in the other case; stops at the first view that is not such a text.
ViewCaseBatch convert_inline_views(const TextView* views, std::size_t count,
                                   unsigned char first_letter, TextView* out);
// The two versions it chooses between; the second only where cpu_has_avx512_bytes().
ViewCaseBatch convert_inline_views_portable(const TextView* views, std::size_t count,
                                            unsigned char first_letter, TextView* out);
ViewCaseBatch convert_inline_views_avx512(const TextView* views, std::size_t count,
                                          unsigned char first_letter, TextView* out);

}  // namespace pelto
