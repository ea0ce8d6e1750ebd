// drop_duplicates: an open-addressing table of group representatives over row hashes.
#include "clean/drop_duplicates.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "clean/row_identity.h"
#include "clean/take_rows.h"

namespace pelto {

namespace {

// Reading row r of every listed column, row by row, fails first at the type test of an
// inconsistent column (row 0) or at the end of a short one; report the failure that comes
// first in that order.
void check_readable(const Frame& frame, const ColumnPositions& positions, std::uint64_t row_count) {
  std::uint64_t first_bad_row = row_count;
  const Column* first_bad = nullptr;
  for (const auto position : positions) {
    const Column& column = frame.column(position);
    const std::uint64_t bad_row = column.is_type_consistent() ? column.size() : 0;
    if (bad_row < first_bad_row) {
      first_bad_row = bad_row;
      first_bad = &column;
    }
  }
  if (first_bad == nullptr) return;
  first_bad->assert_type_consistency();
  throw std::out_of_range(kColumnIndexOutOfRange);
}

template <class Index>
RowPositions kept_rows_of(const RowIdentity& identity, std::uint64_t row_count, Keep keep) {
  RowPositions kept;
  if (keep == Keep::NONE) {
    std::vector<bool> repeated(row_count, false);
    visit_row_groups<Index>(identity, row_count, false,
                            [&](std::uint64_t row, std::uint64_t first) {
                              if (first == row) {
                                kept.push_back(row);
                              } else {
                                repeated[first] = true;
                              }
                            });
    std::erase_if(kept, [&repeated](std::uint64_t row) { return repeated[row]; });
    return kept;
  }
  // The last row of a group is the first one met walking backwards.
  const bool backwards = keep == Keep::LAST;
  visit_row_groups<Index>(identity, row_count, backwards,
                          [&kept](std::uint64_t row, std::uint64_t first) {
                            if (first == row) kept.push_back(row);
                          });
  if (backwards) std::reverse(kept.begin(), kept.end());
  return kept;
}

}  // namespace

Keep keep_policy(const std::string& keep) {
  if (keep == "first") return Keep::FIRST;
  if (keep == "last") return Keep::LAST;
  if (keep == "none") return Keep::NONE;
  throw std::invalid_argument(kKeepInvalid);
}

RowPositions kept_rows(const RowIdentity& identity, std::uint64_t row_count, Keep keep) {
  return with_row_index(
      row_count, [&]<class Index>() { return kept_rows_of<Index>(identity, row_count, keep); });
}

Frame drop_duplicates(const Frame& frame, const Subset& subset, const std::string& keep) {
  return drop_duplicate_rows(frame, subset, keep, DoubleEquality::EXACT);
}

Frame drop_duplicate_rows(const Frame& frame, const Subset& subset, const std::string& keep,
                          DoubleEquality doubles) {
  const auto positions = resolve_subset(frame, subset);
  const Keep policy = keep_policy(keep);
  const std::uint64_t row_count = frame.num_rows();
  if (row_count == 0) return take_rows(frame, {});  // no cell is read
  check_readable(frame, positions, row_count);
  const RowIdentity identity(distinct_columns(frame, positions), row_count, doubles);
  const RowPositions kept = kept_rows(identity, row_count, policy);
  return kept.size() == row_count ? take_all_rows(frame) : take_rows(frame, kept);
}

}  // namespace pelto
