// Exact row identity over a list of columns: per-row hashes and a row equality test.
//
// Two rows are the same when every listed column holds the same cell in both: a null equals
// only a null (every cell of a NULL_TYPE column reads as null), strings compare byte for
// byte, doubles by value except that all NaNs of one sign are equal and 0.0 differs from
// -0.0. This is the identity of a row key that writes each cell self-delimited, so no value
// can run into its neighbour's bytes; comparing cells directly saves building the keys.
#pragma once

#include <cstdint>
#include <vector>

#include "core/bit_words.h"
#include "core/column.h"

namespace pelto {

class RowIdentity {
 public:
  // The columns must hold at least `row_count` rows and pass the type test.
  RowIdentity(const std::vector<const Column*>& columns, std::uint64_t row_count);

  // Equal for rows of equal cells, in this frame or any other (a null hashes alike in every
  // type, NULL_TYPE included).
  std::uint64_t hash(std::uint64_t row) const { return hashes_[row]; }
  bool same(std::uint64_t a, std::uint64_t b) const;

 private:
  struct Source {
    BitReader nulls;
    std::size_t kind;  // the storage alternative
    const ColumnData* data;
    BitReader bools;  // the values of a BOOL column
  };
  std::vector<Source> sources_;
  std::vector<std::uint64_t> hashes_;
};

}  // namespace pelto
