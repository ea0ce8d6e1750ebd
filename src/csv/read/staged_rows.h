// A small buffer that takes one number column's values and null bits for a run of rows before
// they go to the column's storage.
//
// A file of hundreds of columns, read record by record, writes every field to another
// column's storage: each write then misses the first-level cache (the storages all start at
// the same page offset, so the rows being written share a cache set) and the address
// translation cache. Written first to these buffers, which lie together, and then copied to
// each storage in one piece per run, a file of 1,200 columns was read 1.7 times as fast.
#pragma once

#include <cstdint>

namespace pelto {

struct alignas(64) StagedRows {
  static constexpr std::uint64_t kRows = 64;  // one word of a null mask

  std::int64_t ints[kRows];
  double doubles[kRows];
  std::uint64_t present_bits;  // a null mask word: bit r clear when row first + r has a value
};

// Storage indexed by row, whose rows can be moved to a staged buffer: rows from `first` on are
// then that buffer's slots from 0 on. The address of row 0 is kept as an integer, since it
// then lies outside any object.
template <class T>
class RowSlots {
 public:
  RowSlots() = default;
  explicit RowSlots(T* rows) : row_zero_(reinterpret_cast<std::uintptr_t>(rows)) {}
  static RowSlots rebased(T* staged, std::uint64_t first) {
    RowSlots slots(staged);
    slots.row_zero_ -= first * sizeof(T);
    return slots;
  }

  T& operator[](std::uint64_t row) const {
    return *reinterpret_cast<T*>(row_zero_ + row * sizeof(T));
  }

 private:
  std::uintptr_t row_zero_ = 0;
};

// The first row of the run that `row` belongs to.
inline std::uint64_t staged_run_start(std::uint64_t row) {
  return row & ~(StagedRows::kRows - 1);
}

}  // namespace pelto
