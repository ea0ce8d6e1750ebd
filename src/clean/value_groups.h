// Equal values of one column grouped with their counts: rows partitioned by hash first, so
// each partition's table stays in cache however many distinct values the column holds.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/bit_words.h"
#include "core/cancellation.h"

namespace pelto {

struct ValueGroups {
  std::vector<std::uint64_t> firsts;  // first row of each group, ascending
  std::vector<std::uint64_t> counts;  // its number of rows
};

namespace value_groups_detail {

struct HashedRow {
  std::uint64_t hash;
  std::uint64_t row;
};

// A growing open-addressing table of one partition's groups.
class PartitionTable {
 public:
  void reset() {
    slots_.assign(kFirstSize, Slot{});
    groups_ = 0;
  }

  template <class Same>
  void add(const HashedRow& entry, const Same& same) {
    for (std::size_t i = entry.hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[i];
      if (slot.count == 0) {
        slot = {entry.hash, entry.row, 1};
        if (++groups_ * 2 > slots_.size()) grow();
        return;
      }
      if (slot.hash == entry.hash && same(slot.first, entry.row)) {
        ++slot.count;
        return;
      }
    }
  }

  std::size_t size() const { return groups_; }

  template <class Visit>
  void for_each_group(const Visit& visit) const {
    for (const Slot& slot : slots_) {
      if (slot.count != 0) visit(slot.first, slot.count);
    }
  }

 private:
  static constexpr std::size_t kFirstSize = 16;
  struct Slot {
    std::uint64_t hash = 0;
    std::uint64_t first = 0;
    std::uint64_t count = 0;  // 0 marks a free slot
  };

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.count == 0) continue;
      std::size_t i = slot.hash & mask;
      while (slots_[i].count != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t groups_ = 0;
};

// Flags each group's first row and leaves its count there; reading the flags in order then
// lists the groups by first row.
class GroupsByFirstRow {
 public:
  explicit GroupsByFirstRow(std::uint64_t rows)
      : is_first_(word_count(rows), 0), count_at_(new std::uint64_t[rows]) {}

  void add(const PartitionTable& table) {
    table.for_each_group([this](std::uint64_t first, std::uint64_t count) {
      set_bit(is_first_, first);
      count_at_[first] = count;
      ++groups_;
    });
  }

  ValueGroups in_order() const {
    ValueGroups groups;
    groups.firsts.reserve(groups_);
    groups.counts.reserve(groups_);
    for_each_set_bit(std::span<const BitWord>(is_first_), [&](std::size_t row) {
      groups.firsts.push_back(row);
      groups.counts.push_back(count_at_[row]);
    });
    return groups;
  }

 private:
  std::vector<BitWord> is_first_;
  std::unique_ptr<std::uint64_t[]> count_at_;  // read only where flagged
  std::uint64_t groups_ = 0;
};

// Rows partitioned by the top bits of their hashes, each partition in row order (the low bits
// pick a table slot). Partitions of about 2,048 rows keep each table within the core's cache.
template <class Hash>
void group_partitioned(const BitReader& nulls, std::uint64_t rows, const Hash& hash,
                       const auto& same, GroupsByFirstRow& groups) {
  const int partition_bits =
      std::min(10, std::max(0, static_cast<int>(std::bit_width(rows / 2048)) - 1));
  const auto partition_of = [partition_bits](std::uint64_t h) {
    return partition_bits == 0 ? std::uint64_t{0} : h >> (64 - partition_bits);
  };
  std::vector<std::uint64_t> hashes(rows);
  std::vector<std::uint64_t> starts((std::size_t{1} << partition_bits) + 1, 0);
  std::uint64_t valued = 0;
  for (std::uint64_t row = 0; row < rows; ++row) {
    if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
    if (nulls.bit(row)) continue;
    hashes[row] = hash(row);
    ++starts[partition_of(hashes[row]) + 1];
    ++valued;
  }
  for (std::size_t p = 1; p < starts.size(); ++p) starts[p] += starts[p - 1];
  std::vector<HashedRow> entries(valued);
  std::vector<std::uint64_t> next(starts.begin(), starts.end() - 1);
  for (std::uint64_t row = 0; row < rows; ++row) {
    if (nulls.bit(row)) continue;
    entries[next[partition_of(hashes[row])]++] = {hashes[row], row};
  }
  hashes = {};
  PartitionTable table;
  for (std::size_t p = 0; p + 1 < starts.size(); ++p) {
    if (starts[p] == starts[p + 1]) continue;
    table.reset();
    throw_if_cancelled();
    for (std::uint64_t i = starts[p]; i < starts[p + 1]; ++i) table.add(entries[i], same);
    groups.add(table);
  }
}

}  // namespace value_groups_detail

// Groups the non-null rows of a column of `rows` rows: hash(row) gives equal values equal
// hashes, same(a, b) tells whether two rows hold the same value.
template <class Hash, class Same>
ValueGroups group_values(const BitReader& nulls, std::uint64_t rows, const Hash& hash,
                         const Same& same) {
  using namespace value_groups_detail;
  GroupsByFirstRow groups(rows);
  // Up to half as many distinct values as rows among the first rows: one table in row order
  // stays within the cache and reads every row in place. Otherwise the partitioned pass, which
  // costs a copy of the hashes but compares rows of one partition only.
  constexpr std::uint64_t kProbeRows = 65536;
  PartitionTable table;
  table.reset();
  std::uint64_t row = 0;
  for (; row < std::min(rows, kProbeRows); ++row) {
    if (!nulls.bit(row)) table.add({hash(row), row}, same);
  }
  if (row == rows || table.size() * 2 <= row) {
    for (; row < rows; ++row) {
      if (!nulls.bit(row)) table.add({hash(row), row}, same);
    }
    groups.add(table);
  } else {
    group_partitioned(nulls, rows, hash, same, groups);
  }
  return groups.in_order();
}

}  // namespace pelto
