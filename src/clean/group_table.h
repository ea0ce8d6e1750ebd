// An open-addressing table of group representatives over precomputed row hashes.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace pelto {

// Maps each row to the first row seen with the same identity. `Identity` gives hash(row) and
// same(a, b). A slot holds row + 1 (0 marks a free slot) and the top bits of the row's hash,
// so most probes settle without touching another row.
template <class Index, class Identity>
class GroupTable {
 public:
  GroupTable(const Identity& identity, std::uint64_t row_count)
      : identity_(identity),
        slots_(std::bit_ceil(std::max<std::uint64_t>(16, row_count * 2))),
        mask_(slots_.size() - 1) {}

  // The representative of `row`'s group; `row` itself when it opens a new group.
  std::uint64_t find_or_insert(std::uint64_t row) {
    const std::uint64_t hash = identity_.hash(row);
    const auto tag = static_cast<Index>(hash >> (64 - kIndexBits));
    for (std::uint64_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
      Slot& entry = slots_[slot];
      if (entry.row_plus_one == 0) {
        entry = {static_cast<Index>(row + 1), tag};
        return row;
      }
      const std::uint64_t other = entry.row_plus_one - 1;
      if (entry.tag == tag && identity_.same(other, row)) return other;
    }
  }

 private:
  static constexpr int kIndexBits = sizeof(Index) * 8;
  struct Slot {
    Index row_plus_one = 0;
    Index tag = 0;
  };
  const Identity& identity_;
  std::vector<Slot> slots_;
  std::uint64_t mask_;
};

}  // namespace pelto
