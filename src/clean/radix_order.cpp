// Keys are made unsigned and order-preserving (less the smallest, flipped when descending),
// so a small spread of values is one counting sort and a wide one sorts only the bytes that
// differ between keys.
#include "clean/radix_order.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace pelto {

namespace {

// Orders rows by int64 values, null rows kept apart at one end. key_of finds the value range and
// maps values to unsigned keys that ascend in the wanted order; counted_places then tries a
// counting sort, and int64_order falls back to radix_sort when the range is too wide. The two
// paths give different shapes: a place for each row, or the rows in order, with order_of_places
// turning the first into the second.
constexpr std::uint64_t kMostBuckets = std::uint64_t{1} << 16;
constexpr int kDigitBits = 8;
constexpr std::size_t kDigits = 64 / kDigitBits;
constexpr std::size_t kDigitValues = std::size_t{1} << kDigitBits;

struct KeyedRow {
  std::uint64_t key;
  std::uint64_t row;
};

// The smallest and largest valued entries; {0, 0} when every row is null.
std::pair<std::int64_t, std::int64_t> value_range(std::span<const std::int64_t> values,
                                                  const BitReader& nulls) {
  // Starting from the opposite extremes, low stays above high exactly when no valued row was met.
  std::int64_t low = std::numeric_limits<std::int64_t>::max();
  std::int64_t high = std::numeric_limits<std::int64_t>::min();
  for (std::size_t row = 0; row < values.size(); ++row) {
    if (nulls.bit(row)) continue;
    low = std::min(low, values[row]);
    high = std::max(high, values[row]);
  }
  return low > high ? std::pair<std::int64_t, std::int64_t>{0, 0} : std::pair{low, high};
}

// One stable pass per digit that is not the same in every key, ping-ponging two buffers.
void radix_sort(std::vector<KeyedRow>& keyed) {
  // One read counts all digits at once. The counts do not depend on the order of the entries, so
  // they stay valid while the passes below reorder them.
  std::array<std::array<std::uint64_t, kDigitValues>, kDigits> counts{};
  for (const KeyedRow& entry : keyed) {
    for (std::size_t d = 0; d < kDigits; ++d) ++counts[d][(entry.key >> (d * kDigitBits)) & 0xFF];
  }
  std::vector<KeyedRow> other(keyed.size());
  for (std::size_t d = 0; d < kDigits; ++d) {
    auto& digit_counts = counts[d];
    // A bucket holding every entry means the digit is the same throughout and the pass would move
    // nothing. With no entries, 0 equals 0 and all passes are skipped.
    if (std::ranges::find(digit_counts, keyed.size()) != digit_counts.end()) continue;
    std::uint64_t start = 0;
    // Turns counts into start offsets in place: 2, 0, 3 becomes 0, 2, 2.
    for (auto& count : digit_counts) start += std::exchange(count, start);
    for (const KeyedRow& entry : keyed) {
      // Entries are taken in order and each start moves up by one, which keeps the pass stable;
      // later passes rely on that to preserve the order set by lower digits.
      other[digit_counts[(entry.key >> (d * kDigitBits)) & 0xFF]++] = entry;
    }
    // After the swap `keyed` holds the latest order, whether the number of passes run is odd or
    // even.
    keyed.swap(other);
  }
}

// Wrapping unsigned arithmetic: a value's distance from the low (or high) end, in key order.
struct KeyOf {
  std::uint64_t low;
  std::uint64_t high;
  bool descending;
  std::uint64_t operator()(std::int64_t value) const {
    const auto unsigned_value = static_cast<std::uint64_t>(value);
    // With low -3 and high 5, ascending maps -3 to 0 and 5 to 8, descending the reverse. Even the
    // full int64 range fits, as the distance is at most 2^64 - 1.
    return descending ? high - unsigned_value : unsigned_value - low;
  }
};

KeyOf key_of(std::span<const std::int64_t> values, const BitReader& nulls, bool descending) {
  const auto [low, high] = value_range(values, nulls);
  return {static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(high), descending};
}

std::optional<RowPositions> counted_places(std::span<const std::int64_t> values,
                                           const BitReader& nulls, const KeyOf& key,
                                           bool nulls_last) {
  // Also keeps the + 1 below from wrapping to zero buckets. A distance of 65535 still counts, with
  // 65536 buckets; 65536 does not.
  if (key.high - key.low >= kMostBuckets) return std::nullopt;
  return counting_places(
      values.size(), [&nulls](std::size_t row) { return nulls.bit(row); }, key.high - key.low + 1,
      [&](std::size_t row) { return key(values[row]); }, nulls_last);
}

}  // namespace

RowPositions order_of_places(const RowPositions& places) {
  RowPositions order = fresh_vector<std::uint64_t>(places.size());
  // Inverts the permutation: places {2, 0, 1} give the order {1, 2, 0}.
  for (std::size_t row = 0; row < places.size(); ++row) order[places[row]] = row;
  return order;
}

std::optional<RowPositions> int64_places(std::span<const std::int64_t> values,
                                         const BitReader& nulls, bool descending, bool nulls_last) {
  return counted_places(values, nulls, key_of(values, nulls, descending), nulls_last);
}

RowPositions int64_order(std::span<const std::int64_t> values, const BitReader& nulls,
                         bool descending, bool nulls_last) {
  const KeyOf key = key_of(values, nulls, descending);
  if (auto places = counted_places(values, nulls, key, nulls_last)) {
    return order_of_places(*places);
  }
  std::vector<KeyedRow> keyed;
  RowPositions null_rows;
  keyed.reserve(values.size());
  for (std::size_t row = 0; row < values.size(); ++row) {
    if (nulls.bit(row)) {
      null_rows.push_back(row);
    } else {
      // Rows are added in ascending order, so the stable sort leaves equal keys in row order,
      // descending included.
      keyed.push_back({key(values[row]), row});
    }
  }
  radix_sort(keyed);
  RowPositions order;
  order.reserve(values.size());
  if (!nulls_last) order.insert(order.end(), null_rows.begin(), null_rows.end());
  for (const KeyedRow& entry : keyed) order.push_back(entry.row);
  if (nulls_last) order.insert(order.end(), null_rows.begin(), null_rows.end());
  return order;
}

}  // namespace pelto
