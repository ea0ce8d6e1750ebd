// An open-addressing table of group representatives over precomputed row hashes.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "core/cancellation.h"

namespace pelto {

// Maps each row to the first row seen with the same identity. `Identity` gives hash(row) and
// same(a, b). A slot holds row + 1 (0 marks a free slot) and the top bits of the row's hash,
// so most probes settle without touching another row.
//
// The table grows with the groups it holds, not with the rows it is asked about: a frame of
// many repeated rows keeps a table that stays in the caches, where one sized for every row
// would miss them on almost every probe.
template <class Index, class Identity>
class GroupTable {
 public:
  GroupTable(const Identity& identity, std::uint64_t row_count)
      : identity_(identity),
        largest_(std::bit_ceil(std::max<std::uint64_t>(kSmallest, row_count * 2))),
        slots_(std::min(largest_, kFirst)),
        mask_(slots_.size() - 1) {}

  // Rows are looked up in a known order, so the slot of a row some way ahead is fetched
  // while this one is handled: a probe into a table larger than the caches then waits less.
  static constexpr std::uint64_t kLookAhead = 16;
  void prefetch(std::uint64_t row) const {
    __builtin_prefetch(&slots_[identity_.hash(row) & mask_]);
  }

  // The representative of `row`'s group; `row` itself when it opens a new group.
  std::uint64_t find_or_insert(std::uint64_t row) {
    const std::uint64_t hash = identity_.hash(row);
    const auto tag = static_cast<Index>(hash >> (64 - kIndexBits));
    for (std::uint64_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
      Slot& entry = slots_[slot];
      if (entry.row_plus_one == 0) {
        entry = {static_cast<Index>(row + 1), tag};
        if (++groups_ * 2 > slots_.size() && slots_.size() < largest_) grow();
        return row;
      }
      const std::uint64_t other = entry.row_plus_one - 1;
      if (entry.tag == tag && identity_.same(other, row)) return other;
    }
  }

 private:
  static constexpr int kIndexBits = sizeof(Index) * 8;
  static constexpr std::uint64_t kSmallest = 16;
  static constexpr std::uint64_t kFirst = std::uint64_t{1} << 12;
  struct Slot {
    Index row_plus_one = 0;
    Index tag = 0;
  };

  // Twice the slots, every group moved to its place in them; kept at most half full.
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    // A large table takes a while to move: a stop may leave it half moved, as no one reads
    // a stopped table again.
    PeriodicCheck check;
    for (const Slot& entry : old) {
      check();
      if (entry.row_plus_one == 0) continue;
      std::uint64_t slot = identity_.hash(entry.row_plus_one - 1) & mask_;
      while (slots_[slot].row_plus_one != 0) slot = (slot + 1) & mask_;
      slots_[slot] = entry;
    }
  }

  const Identity& identity_;
  std::uint64_t largest_;
  std::vector<Slot> slots_;
  std::uint64_t mask_;
  std::uint64_t groups_ = 0;
};

}  // namespace pelto
