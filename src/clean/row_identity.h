// Exact row identity over a list of columns: per-row hashes, a row equality test and the one
// grouping of equal rows that drop_duplicates and the row keys (row_keys.h) both use.
//
// Two rows are the same when every listed column holds the same cell in both: a null equals
// only a null (every cell of a NULL_TYPE column reads as null), strings compare byte for
// byte, doubles by value except that all NaNs of one sign are equal and 0.0 differs from
// -0.0. This is the identity of a row key that writes each cell self-delimited, so no value
// can run into its neighbour's bytes; comparing cells directly saves building the keys.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "clean/group_table.h"
#include "core/bit_words.h"
#include "core/cancellation.h"
#include "core/column.h"
#include "core/double_identity.h"
#include "kernels/any_text_cells.h"

namespace pelto {

// Spreads the bits of a cell's hash over the whole word (the splitmix64 finaliser), so
// tables may index by any of its bits.
inline std::uint64_t mix_hash(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// One column as rows are compared by: its nulls (true marks a null) and its values, the
// module's storage, whose alternative gives the kind; a text column's cells are read through
// `text` instead, whatever storage holds them.
struct IdentityColumn {
  const NullMask* nulls;
  const ColumnData* values;
  AnyTextCells text;
};

// A module column as the row identity reads it.
IdentityColumn identity_column(const Column& column);

class RowIdentity {
 public:
  // The columns must hold at least `row_count` rows and pass the type test.
  RowIdentity(const std::vector<const Column*>& columns, std::uint64_t row_count,
              DoubleEquality doubles = DoubleEquality::EXACT);
  RowIdentity(const std::vector<IdentityColumn>& columns, std::uint64_t row_count,
              DoubleEquality doubles);

  // Equal for rows of equal cells, in this frame or any other (a null hashes alike in every
  // type, NULL_TYPE included).
  std::uint64_t hash(std::uint64_t row) const { return hashes_[row]; }
  bool same(std::uint64_t a, std::uint64_t b) const;

  // Whether every row holds the same cells as row first[row]: one pass over each column.
  bool same_as(const std::vector<std::uint32_t>& first) const;
  bool same_as(const std::vector<std::uint64_t>& first) const;

 private:
  struct Source {
    BitReader nulls;
    std::size_t kind;  // the storage alternative; 1 (text) reads `text`
    const ColumnData* data;
    AnyTextCells text;
    BitReader bools;  // the values of a BOOL column
    bool doubles_by_value;
  };
  template <class Use>
  static bool with_value_test(const Source& source, const Use& use);
  template <class Index>
  bool rows_match(const std::vector<Index>& first) const;

  std::vector<Source> sources_;
  std::vector<std::uint64_t> hashes_;
};

// Rows of the same whole 64-bit hash, which rows of equal cells share.
class HashIdentity {
 public:
  explicit HashIdentity(const RowIdentity& rows) : rows_(rows) {}
  std::uint64_t hash(std::uint64_t row) const { return rows_.hash(row); }
  bool same(std::uint64_t a, std::uint64_t b) const { return rows_.hash(a) == rows_.hash(b); }

 private:
  const RowIdentity& rows_;
};

// For each row, the first row visited with the same identity as it (itself when it opens a
// group), rows visited in ascending order (descending with `backwards`).
template <class Index, class Identity>
std::vector<Index> first_rows(const Identity& identity, std::uint64_t row_count, bool backwards) {
  std::vector<Index> first(row_count);
  GroupTable<Index, Identity> groups(identity, row_count);
  constexpr std::uint64_t ahead = GroupTable<Index, Identity>::kLookAhead;
  if (backwards) {
    for (std::uint64_t row = row_count; row-- > 0;) {
      if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
      if (row >= ahead) groups.prefetch(row - ahead);
      first[row] = static_cast<Index>(groups.find_or_insert(row));
    }
  } else {
    for (std::uint64_t row = 0; row < row_count; ++row) {
      if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
      if (row + ahead < row_count) groups.prefetch(row + ahead);
      first[row] = static_cast<Index>(groups.find_or_insert(row));
    }
  }
  return first;
}

// Calls on_row(row, first) for every row below `row_count`, in ascending order (descending
// with `backwards`), where `first` is the first row visited with the same cells: `row` itself
// when it opens a group. `Index` holds a row number (see with_row_index).
//
// Rows are grouped by their hashes alone, and the groups are then checked cell by cell, a
// column at a time: comparing each row with its group's first row across every column at
// once would read from as many places in memory as there are columns, twice, for every row.
// Should two rows of different cells share a hash, the check fails and the rows are grouped
// again comparing their cells.
template <class Index, class OnRow>
void visit_row_groups(const RowIdentity& identity, std::uint64_t row_count, bool backwards,
                      OnRow&& on_row) {
  std::vector<Index> first = first_rows<Index>(HashIdentity(identity), row_count, backwards);
  if (!identity.same_as(first)) first = first_rows<Index>(identity, row_count, backwards);
  if (backwards) {
    for (std::uint64_t row = row_count; row-- > 0;) on_row(row, std::uint64_t{first[row]});
  } else {
    for (std::uint64_t row = 0; row < row_count; ++row) on_row(row, std::uint64_t{first[row]});
  }
}

// Calls visit.template operator()<Index>() with the narrowest Index that numbers `row_count`
// rows: half the table memory for any frame under four billion rows.
template <class Visit>
decltype(auto) with_row_index(std::uint64_t row_count, Visit&& visit) {
  if (row_count < std::numeric_limits<std::uint32_t>::max())
    return visit.template operator()<std::uint32_t>();
  return visit.template operator()<std::uint64_t>();
}

}  // namespace pelto
