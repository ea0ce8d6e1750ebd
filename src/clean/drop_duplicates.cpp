// drop_duplicates: an open-addressing table of group representatives over row hashes.
#include "clean/drop_duplicates.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "clean/group_table.h"
#include "clean/row_identity.h"
#include "clean/take_rows.h"

namespace pelto {

namespace {

enum class Keep { FIRST, LAST, NONE };

Keep keep_policy(const std::string& keep) {
  if (keep == "first") return Keep::FIRST;
  if (keep == "last") return Keep::LAST;
  if (keep == "none") return Keep::NONE;
  throw std::invalid_argument(kKeepInvalid);
}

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

template <class Slot>
RowPositions kept_rows(const RowIdentity& identity, std::uint64_t row_count, Keep keep) {
  GroupTable<Slot, RowIdentity> groups(identity, row_count);
  RowPositions kept;
  if (keep == Keep::FIRST) {
    for (std::uint64_t row = 0; row < row_count; ++row) {
      if (groups.find_or_insert(row) == row) kept.push_back(row);
    }
  } else if (keep == Keep::LAST) {
    for (std::uint64_t row = row_count; row-- > 0;) {
      if (groups.find_or_insert(row) == row) kept.push_back(row);
    }
    std::reverse(kept.begin(), kept.end());
  } else {
    std::vector<bool> repeated(row_count, false);
    for (std::uint64_t row = 0; row < row_count; ++row) {
      const std::uint64_t first = groups.find_or_insert(row);
      if (first == row) {
        kept.push_back(row);
      } else {
        repeated[first] = true;
      }
    }
    std::erase_if(kept, [&repeated](std::uint64_t row) { return repeated[row]; });
  }
  return kept;
}

}  // namespace

Frame drop_duplicates(const Frame& frame, const Subset& subset, const std::string& keep) {
  const auto positions = resolve_subset(frame, subset);
  const Keep policy = keep_policy(keep);
  const std::uint64_t row_count = frame.num_rows();
  if (row_count == 0) return take_rows(frame, {});  // no cell is read
  check_readable(frame, positions, row_count);
  const RowIdentity identity(distinct_columns(frame, positions), row_count);
  const RowPositions kept = row_count < std::numeric_limits<std::uint32_t>::max()
                                ? kept_rows<std::uint32_t>(identity, row_count, policy)
                                : kept_rows<std::uint64_t>(identity, row_count, policy);
  return kept.size() == row_count ? take_all_rows(frame) : take_rows(frame, kept);
}

}  // namespace pelto
