// One key column of text or int64 is ordered without comparing rows (ranks of distinct texts,
// radix); of float64 or bool, sorted as (value, row) pairs, which needs no stable sort and
// reads each value once per comparison; several keys compare row positions key by key.
#include "clean/sort_rows.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <string_view>

#include "clean/named_columns.h"
#include "clean/place_rows.h"
#include "clean/radix_order.h"
#include "clean/take_rows.h"
#include "clean/text_rank_order.h"
#include "core/bit_words.h"
#include "core/cancellation.h"
#include "core/overloaded.h"
#include "kernels/any_text_cells.h"
#include "table/table_columns.h"

namespace pelto {

namespace {

// -1, 0 or 1 with NaN above every number and equal to itself.
int compare_doubles(double a, double b) {
  const bool a_nan = std::isnan(a);
  const bool b_nan = std::isnan(b);
  // Both NaN gives 1 - 1 = 0, only `a` NaN gives 1, only `b` NaN gives -1. Without this step every
  // `<` against a NaN would be false, so NaN would tie with all numbers and break the strict weak
  // ordering the sorts require.
  if (a_nan || b_nan) return static_cast<int>(a_nan) - static_cast<int>(b_nan);
  // 0.0 and -0.0 tie here, unlike in row identity, so the next key or the row order decides
  // between them.
  return a < b ? -1 : (b < a ? 1 : 0);
}

template <class T>
int compare_values(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, double>) {
    return compare_doubles(a, b);
  } else {
    return a < b ? -1 : (b < a ? 1 : 0);
  }
}

// One key column read in place; text, of either storage, through its cells.
struct KeyColumn {
  // `data` may point at this member of the same object, so a KeyColumn must not be copied or moved
  // after construction. The members are also initialised in declaration order, which the
  // constructor relies on: `text` is built from `*data`, and `nulls` from `text_nulls`.
  ColumnData stand_in;
  const ColumnData* data;  // NoValue for a TextColumn
  AnyTextCells text;
  NullMask text_nulls;  // a TextColumn's: it keeps validity bits, not a mask
  BitReader nulls;
  bool descending;

  KeyColumn(const AnyColumn& source, bool descending_order)
      : data(source.text ? &stand_in : &storage_of_value_rows(*source.values, stand_in)),
        text(text_cells(source, *data)),
        text_nulls(source.text ? null_mask_of(*source.text) : NullMask{}),
        nulls(source.text ? text_nulls : source.values->null_mask()),
        descending(descending_order) {}

  static AnyTextCells text_cells(const AnyColumn& source, const ColumnData& data) {
    if (source.text != nullptr) return TextColumnCells(*source.text);
    if (const auto* texts = std::get_if<StringVector>(&data)) {
      return StringVectorCells(*texts, source.values->null_mask());
    }
    // The monostate has index 0, which `compare` and `single_key_places` take to mean that the key
    // is not text.
    return std::monostate{};
  }

  // The order of two valued rows, in the key's direction.
  int compare(std::uint64_t a, std::uint64_t b) const {
    int order = 0;
    if (text.index() != 0) {
      with_text_cells(
          text, [&](const auto& cells) { order = compare_values(cells.text(a), cells.text(b)); });
    } else {
      order = std::visit(
          [a, b](const auto& values) -> int {
            using Vector = std::decay_t<decltype(values)>;
            // Strings are compared through `text` above, and a NoValue column has nothing to
            // compare, so neither decides an order here.
            if constexpr (std::is_same_v<Vector, NoValue> || std::is_same_v<Vector, StringVector>) {
              return 0;
            } else if constexpr (std::is_same_v<Vector, BoolVector>) {
              return static_cast<int>(values[a]) - static_cast<int>(values[b]);
            } else {
              return compare_values(values[a], values[b]);
            }
          },
          *data);
    }
    // Negating also turns the place of NaN round: last when ascending, first when descending.
    // Nulls are placed by the callers and don't follow the direction.
    return descending ? -order : order;
  }
};

// Rows with a value sorted, by (value, row) pairs; null rows after (or before) them.
template <class T, class Value>
RowPositions sorted_single(const KeyColumn& key, std::uint64_t rows, bool nulls_last,
                           const Value& value_at) {
  std::vector<std::pair<T, std::uint64_t>> pairs;
  RowPositions null_rows;
  pairs.reserve(rows);
  for (std::uint64_t row = 0; row < rows; ++row) {
    // Rows are visited in ascending order, so the null rows keep their original order among
    // themselves.
    if (key.nulls.bit(row)) {
      null_rows.push_back(row);
    } else {
      pairs.emplace_back(value_at(row), row);
    }
  }
  const bool descending = key.descending;
  PeriodicCheck check;
  // The check is captured by reference because std::sort may copy its comparator, and all copies
  // must share one state.
  std::sort(pairs.begin(), pairs.end(), [descending, &check](const auto& a, const auto& b) {
    check();
    const int order = compare_values(a.first, b.first);
    if (order != 0) return descending ? order > 0 : order < 0;
    // Ties go by ascending row in both directions, which gives a stable result from an unstable
    // sort. Values 5, 7, 5 sorted descending give rows 1, 0, 2, not 1, 2, 0.
    return a.second < b.second;
  });
  RowPositions order;
  order.reserve(rows);
  if (!nulls_last) order.insert(order.end(), null_rows.begin(), null_rows.end());
  for (const auto& pair : pairs) order.push_back(pair.second);
  if (nulls_last) order.insert(order.end(), null_rows.begin(), null_rows.end());
  return order;
}

// Each row's place in order, where one key is ordered by a counting sort (text through the
// ranks of its distinct values, int64 over a small range of values).
std::optional<RowPositions> single_key_places(const KeyColumn& key, bool nulls_last) {
  if (key.text.index() != 0) {
    std::optional<RowPositions> places;
    with_text_cells(key.text, [&](const auto& cells) {
      places = text_places(cells, key.descending, nulls_last);
    });
    return places;
  }
  if (const auto* ints = std::get_if<Int64Vector>(key.data)) {
    // This may come back empty, in which case the caller orders the values through
    // `single_key_order`.
    return int64_places(*ints, key.nulls, key.descending, nulls_last);
  }
  return std::nullopt;
}

RowPositions single_key_order(const KeyColumn& key, std::uint64_t rows, bool nulls_last) {
  const ColumnData& data = *key.data;
  return std::visit(
      Overloaded{
          [&](const Int64Vector& values) {
            return int64_order(values, key.nulls, key.descending, nulls_last);
          },
          [&](const Float64Vector& values) {
            return sorted_single<double>(key, rows, nulls_last,
                                         [&values](std::uint64_t row) { return values[row]; });
          },
          [&](const BoolVector& values) {
            return sorted_single<int>(key, rows, nulls_last,
                                      [&values](std::uint64_t row) { return int{values[row]}; });
          },
          [rows](const auto&) {  // every row null
            RowPositions order(rows);
            std::iota(order.begin(), order.end(), std::uint64_t{0});
            return order;
          },
      },
      data);
}

using KeyColumns = std::vector<std::unique_ptr<KeyColumn>>;

KeyColumns key_columns(const std::vector<AnyColumn>& columns,
                       const std::vector<SortKey>& sort_keys) {
  KeyColumns keys;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Each key is allocated on its own, so growth of the vector moves only the pointers and a
    // `data` that points into its own key stays valid. Columns and sort keys are paired by index,
    // so `sort_keys` must be at least as long as `columns`.
    keys.push_back(std::make_unique<KeyColumn>(columns[i], sort_keys[i].descending));
  }
  return keys;
}

std::vector<AnyColumn> frame_key_columns(const Frame& frame,
                                         const std::vector<SortKey>& sort_keys) {
  std::vector<std::string> names;
  for (const SortKey& key : sort_keys) names.push_back(key.column);
  std::vector<AnyColumn> columns;
  for (const std::uint64_t position : named_column_positions(frame, names)) {
    // Only the column's address is kept, so the frame must outlive the result and any key built
    // from it.
    columns.push_back({&frame.column(position), nullptr});
  }
  return columns;
}

RowPositions order_by_keys(std::uint64_t rows, const KeyColumns& keys, bool nulls_last) {
  if (keys.empty()) {
    RowPositions order(rows);
    std::iota(order.begin(), order.end(), std::uint64_t{0});
    return order;
  }
  if (keys.size() == 1) {
    // Places map a row to its position, while an order maps a position to its row, hence the
    // conversion. Places 2, 0, 1 become the order 1, 2, 0.
    if (auto places = single_key_places(*keys.front(), nulls_last)) return order_of_places(*places);
    return single_key_order(*keys.front(), rows, nulls_last);
  }
  RowPositions order(rows);
  std::iota(order.begin(), order.end(), std::uint64_t{0});
  PeriodicCheck check;
  // Starting from ascending rows, the stable sort leaves rows that tie on every key in their
  // original order.
  std::stable_sort(order.begin(), order.end(), [&](std::uint64_t a, std::uint64_t b) {
    check();
    for (const auto& key : keys) {
      const bool a_null = key->nulls.bit(a);
      const bool b_null = key->nulls.bit(b);
      if (a_null || b_null) {
        // Two nulls tie on this key, so the next key decides.
        if (a_null == b_null) continue;
        // Exactly one row is null here. With `nulls_last`, `a` goes first only if it is the one
        // with a value; otherwise only if it is the null. The key's direction plays no part.
        return a_null != nulls_last;
      }
      const int order_of = key->compare(a, b);
      if (order_of != 0) return order_of < 0;
    }
    // Rows equal on every key must compare false both ways, as the sort requires.
    return false;
  });
  return order;
}

}  // namespace

RowOrder row_order(std::uint64_t rows, const std::vector<AnyColumn>& columns,
                   const std::vector<SortKey>& sort_keys, bool nulls_last) {
  const KeyColumns keys = key_columns(columns, sort_keys);
  if (keys.size() == 1) {
    // Places are returned as they are, marked by the flag, which saves turning them into an order;
    // a caller must test `are_places` before reading the rows.
    if (auto places = single_key_places(*keys.front(), nulls_last)) {
      return {std::move(*places), true};
    }
  }
  return {order_by_keys(rows, keys, nulls_last), false};
}

RowPositions sort_order(const Frame& frame, const std::vector<SortKey>& sort_keys,
                        bool nulls_last) {
  return order_by_keys(frame.num_rows(),
                       key_columns(frame_key_columns(frame, sort_keys), sort_keys), nulls_last);
}

Frame sort_rows(const Frame& frame, const std::vector<SortKey>& keys, bool nulls_last) {
  RowOrder order = row_order(frame.num_rows(), frame_key_columns(frame, keys), keys, nulls_last);
  // The two forms are not interchangeable: places say where each row goes, an order says which row
  // to fetch next. Mixing them up would apply the inverse permutation.
  if (order.are_places) return place_rows(frame, order.rows);
  return take_rows(frame, order.rows);
}

}  // namespace pelto
