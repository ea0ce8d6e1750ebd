// Row selection as typed gathers per column, with masks read and built a word at a time.
#include "clean/take_rows.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <type_traits>

#include "core/bit_words.h"
#include "core/cancellation.h"
#include "core/fresh_storage.h"
#include "core/overloaded.h"

namespace pelto {

namespace {

// Rows taken in sorted order are far apart: the value a few rows ahead is fetched while this
// one is copied, so the cache misses overlap instead of queueing.
template <class Values>
void prefetch_ahead(const Values& values, const RowPositions& rows, std::size_t i) {
  constexpr std::size_t kAhead = 16;
  if (i + kAhead < rows.size()) __builtin_prefetch(values.data() + rows[i + kAhead]);
}

// Rows ascending close together (a filter's, drop_nulls') stream through the cache on their
// own: there a prefetch only adds instructions, 25% of drop_nulls' gather.
bool scattered(const RowPositions& rows, std::uint64_t begin, std::uint64_t end) {
  constexpr std::uint64_t kCloseGap = 16;  // rows between neighbours, on average
  const auto first = rows[begin];
  const auto last = rows[end - 1];
  return last < first || last - first > kCloseGap * (end - begin);
}

// Calls gather(begin, end, prefetch) for blocks of `rows` between cancellation checks;
// `prefetch` (a std::bool_constant) says whether the block's rows lie far apart.
template <class Gather>
void gather_blocks(const RowPositions& rows, const Gather& gather) {
  for_each_block(rows.size(), [&](std::uint64_t begin, std::uint64_t end) {
    if (scattered(rows, begin, end)) {
      gather(begin, end, std::true_type{});
    } else {
      gather(begin, end, std::false_type{});
    }
  });
}

// The gathers of one block take their storage as arguments, not as a lambda's captures: a
// push_back's store would make the compiler reload every captured pointer on every row.
template <bool kPrefetch, class Number>
void gather_number_block(const std::vector<Number>& values, const BitReader& nulls, bool has_nulls,
                         const RowPositions& rows, std::uint64_t begin, std::uint64_t end,
                         std::vector<Number>& result) {
  if (has_nulls) {
    for (auto i = begin; i < end; ++i) {
      if constexpr (kPrefetch) prefetch_ahead(values, rows, i);
      const auto row = rows[i];
      result.push_back(nulls.bit(row) ? Number{} : values[row]);
    }
  } else {
    for (auto i = begin; i < end; ++i) {
      if constexpr (kPrefetch) prefetch_ahead(values, rows, i);
      result.push_back(values[rows[i]]);
    }
  }
}

template <bool kPrefetch>
void gather_string_block(const StringVector& values, const BitReader& nulls, bool has_nulls,
                         const RowPositions& rows, std::uint64_t begin, std::uint64_t end,
                         StringVector& result) {
  if (!has_nulls) {
    for (auto i = begin; i < end; ++i) {
      if constexpr (kPrefetch) prefetch_ahead(values, rows, i);
      result.emplace_back(values[rows[i]]);
    }
    return;
  }
  for (auto i = begin; i < end; ++i) {
    if constexpr (kPrefetch) prefetch_ahead(values, rows, i);
    const auto row = rows[i];
    if (nulls.bit(row)) {
      result.emplace_back();
    } else {
      result.emplace_back(values[row]);
    }
  }
}

// Null rows get the placeholder, as pushing a null stores it. `has_nulls` false skips the
// per-row test: most columns hold no null.
template <class Number>
std::vector<Number> gather_numbers(const std::vector<Number>& values, const BitReader& nulls,
                                   bool has_nulls, const RowPositions& rows) {
  std::vector<Number> result;
  result.reserve(rows.size());
  prepare_fresh_storage(result.data(), rows.size() * sizeof(Number));  // filled at once
  gather_blocks(rows, [&](std::uint64_t begin, std::uint64_t end, auto prefetch) {
    gather_number_block<prefetch>(values, nulls, has_nulls, rows, begin, end, result);
  });
  return result;
}

StringVector gather_strings(const StringVector& values, const BitReader& nulls, bool has_nulls,
                            const RowPositions& rows) {
  StringVector result;
  result.reserve(rows.size());
  prepare_fresh_storage(result.data(), rows.size() * sizeof(std::string));  // filled at once
  gather_blocks(rows, [&](std::uint64_t begin, std::uint64_t end, auto prefetch) {
    gather_string_block<prefetch>(values, nulls, has_nulls, rows, begin, end, result);
  });
  return result;
}

// The listed bits as a mask; `keep(row)` says whether a set bit stays set (a null row reads
// as false).
template <class Keep>
std::vector<bool> gather_bits(const BitReader& bits, const RowPositions& rows, const Keep& keep) {
  return bits_from_words(gathered_bit_words(bits, rows, keep), rows.size());
}

ColumnData gather_values(const ColumnData& data, const BitReader& nulls, bool has_nulls,
                         const RowPositions& rows) {
  return std::visit(Overloaded{
                        [](const NoValue&) -> ColumnData { return NoValue{}; },
                        [&](const StringVector& texts) -> ColumnData {
                          return gather_strings(texts, nulls, has_nulls, rows);
                        },
                        [&](const BoolVector& bits) -> ColumnData {
                          return gather_bits(BitReader(bits), rows, [&nulls](std::uint64_t row) {
                            return !nulls.bit(row);
                          });
                        },
                        [&](const auto& numbers) -> ColumnData {
                          return gather_numbers(numbers, nulls, has_nulls, rows);
                        },
                    },
                    data);
}

Column take_column_rows(const Column& source, const RowPositions& rows, std::uint64_t last_row) {
  // Nothing is read for an empty list, so no test runs either.
  if (rows.empty()) return Column(source.name(), source.dtype());
  const ColumnData& data = source.data();  // a cell read tests the type before the position
  if (last_row >= source.size()) throw std::out_of_range(kColumnIndexOutOfRange);
  // Every cell of a NULL_TYPE column reads as no value, so every taken row is null.
  if (std::holds_alternative<NoValue>(data)) {
    return Column(source.name(), source.dtype(), NoValue{}, NullMask(rows.size(), true));
  }
  const BitReader nulls(source.null_mask());
  const bool has_nulls = nulls.any();
  NullMask taken_nulls = has_nulls ? gather_bits(nulls, rows, [](std::uint64_t) { return true; })
                                   : NullMask(rows.size(), false);
  return Column(source.name(), source.dtype(), gather_values(data, nulls, has_nulls, rows),
                std::move(taken_nulls));
}

// Taking every row in order gives the column back unchanged when it is readable, as long as
// the frame and its null slots already hold what the taken column would: then it is shared.
bool keeps_whole_column(const Column& column, std::uint64_t row_count) {
  return column.size() == row_count && column.is_type_consistent() &&
         !std::holds_alternative<NoValue>(column.data()) && column.null_slots_hold_placeholders();
}

}  // namespace

Frame take_all_rows(const Frame& frame) {
  const std::uint64_t row_count = frame.num_rows();
  std::vector<Column> columns;
  columns.reserve(frame.num_cols());
  RowPositions every_row;  // built only for a column that cannot be kept whole
  for (const auto& column : frame.columns()) {
    if (keeps_whole_column(column, row_count)) {
      columns.push_back(column);
      continue;
    }
    if (every_row.size() != row_count) {
      every_row.resize(row_count);
      std::iota(every_row.begin(), every_row.end(), std::uint64_t{0});
    }
    columns.push_back(take_column_rows(column, every_row, row_count == 0 ? 0 : row_count - 1));
  }
  return Frame(std::move(columns));
}

Frame take_rows(const Frame& frame, const RowPositions& rows) {
  std::vector<Column> columns;
  columns.reserve(frame.num_cols());
  const std::uint64_t last_row = rows.empty() ? 0 : *std::max_element(rows.begin(), rows.end());
  for (const auto& column : frame.columns()) {
    columns.push_back(take_column_rows(column, rows, last_row));
  }
  return Frame(std::move(columns));
}

}  // namespace pelto
