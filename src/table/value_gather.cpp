// Value gathers: a filter compacts the kept rows (see kept_elements.h); a take prefetches the rows
// ahead so that its cache misses overlap.
#include "table/value_gather.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "core/fresh_storage.h"
#include "table/bit_compaction.h"
#include "table/kept_elements.h"
#include "table/prefetch_distance.h"

namespace pelto {

namespace {

// The valid bits of word `w`: all set where the column has no null.
BitWord valid_word(const BitReader& nulls, bool has_nulls, std::size_t w) {
  // A set bit in the null mask marks a null, so its complement marks the valid rows; without nulls
  // the mask is not read at all.
  return has_nulls ? ~nulls.word(w) : kAllBits;
}

// `value` where `valid` is 1, else the placeholder (all bits clear: 0, +0.0), by masking its
// bits: a branch on the null bit mispredicts on scattered nulls.
template <class Number>
Number value_if(Number value, BitWord valid) {
  // `valid` must be exactly 0 or 1: 0 - 1 wraps to all ones and keeps the value, 0 - 0 is zero and
  // clears it. A 2 would give a mask that drops only the lowest bit.
  const auto bits = std::bit_cast<std::uint64_t>(value) & (BitWord{0} - valid);
  return std::bit_cast<Number>(bits);
}

// Compacts into a buffer longer than the result by kCompactionSlack, then cuts it to `kept_rows`,
// which must therefore equal the number of set bits in `kept`.
template <class Number>
std::vector<Number> filter_numbers(const std::vector<Number>& values, const BitReader& nulls,
                                   bool has_nulls, std::span<const BitWord> kept,
                                   std::uint64_t kept_rows) {
  static_assert(sizeof(Number) == 8);
  std::vector<Number> result =
      fresh_vector<Number>(kept_rows + kCompactionSlack, HugePages::ALWAYS);
  compact_values(values.data(), values.size(), kept, has_nulls ? nulls.words() : nullptr,
                 result.data());
  result.resize(kept_rows);
  return result;
}

std::vector<BitWord> filter_bits(const BitReader& bits, const BitReader& nulls, bool has_nulls,
                                 std::span<const BitWord> kept, std::uint64_t kept_rows,
                                 bool valid_only) {
  const bool test_nulls = valid_only && has_nulls;
  // Nulls are cleared before compaction, while bits and null mask still line up by row. With bits
  // 1011, nulls 0010 and kept 1010 (row 0 rightmost), the masked word is 1001 and rows 1 and 3
  // give 0, then 1.
  return compacted_bits(
      [&](std::size_t w) { return bits.word(w) & valid_word(nulls, test_nulls, w); }, kept,
      kept_rows);
}

// The null test is settled at compile time, so a column without nulls never touches its null mask
// inside the loop.
template <bool kHasNulls, class Number>
void take_numbers_into(const std::vector<Number>& values, const BitReader& nulls,
                       std::span<const std::uint64_t> rows, Number* out) {
  const Number* in = values.data();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The bound keeps the look-ahead inside `rows`; the last kPrefetchRows rows go without a
    // prefetch of their own.
    if (i + kPrefetchRows < rows.size()) __builtin_prefetch(in + rows[i + kPrefetchRows]);
    const std::uint64_t row = rows[i];
    if constexpr (kHasNulls) {
      // The value under a null is loaded too but masked to zero, so whatever the source stores
      // there does not reach the result.
      out[i] = value_if(in[row], static_cast<BitWord>(!nulls.bit(row)));
    } else {
      out[i] = in[row];
    }
  }
}

template <class Number>
std::vector<Number> take_numbers(const std::vector<Number>& values, const BitReader& nulls,
                                 bool has_nulls, std::span<const std::uint64_t> rows) {
  // No slack is needed here, unlike in filter_numbers: the loop writes each of the rows.size()
  // elements exactly once.
  std::vector<Number> result = fresh_vector<Number>(rows.size());
  if (has_nulls) {
    take_numbers_into<true>(values, nulls, rows, result.data());
  } else {
    take_numbers_into<false>(values, nulls, rows, result.data());
  }
  return result;
}

// The listed bits; with `valid_only` a null row reads as clear.
std::vector<BitWord> take_bits(const BitReader& bits, const BitReader& nulls, bool has_nulls,
                               std::span<const std::uint64_t> rows, bool valid_only) {
  const bool test_nulls = valid_only && has_nulls;
  return gathered_bit_words(bits, rows,
                            [&](std::uint64_t row) { return !(test_nulls && nulls.bit(row)); });
}

// The column of `rows` selected rows from the parts a selection kind gathers: `numbers` for
// number storage, `bits(source, valid_only)` for bool storage and the null mask.
template <class Numbers, class Bits>
Column selected(const Column& column, std::uint64_t rows, const Numbers& numbers,
                const Bits& bits) {
  if (rows == 0) return Column(column.name(), column.dtype());
  const ColumnData& data = column.data();
  // A column without stored values has nothing to gather: its selection is again valueless, with
  // every row null.
  if (data.index() == 0) {
    return Column(column.name(), column.dtype(), NoValue{}, NullMask(rows, true));
  }
  const BitReader nulls(column.null_mask());
  const bool has_nulls = nulls.any();
  // The null mask is gathered as an ordinary bit source with `valid_only` false; masking it by its
  // own valid bits would clear every null.
  NullMask result_nulls =
      has_nulls ? bits_from_words(bits(nulls, nulls, false, false), rows) : NullMask(rows, false);
  ColumnData values;
  if (const auto* ints = std::get_if<Int64Vector>(&data)) {
    values = numbers(*ints, nulls, has_nulls);
  } else if (const auto* doubles = std::get_if<Float64Vector>(&data)) {
    values = numbers(*doubles, nulls, has_nulls);
  } else {
    // Anything but bools throws std::bad_variant_access here, text storage included.
    const BitReader flags(std::get<BoolVector>(data));
    values = bits_from_words(bits(flags, nulls, has_nulls, true), rows);
  }
  return Column(column.name(), column.dtype(), std::move(values), std::move(result_nulls));
}

}  // namespace

Column filter_values(const Column& column, std::span<const BitWord> kept, std::uint64_t kept_rows) {
  return selected(
      column, kept_rows,
      [&](const auto& values, const BitReader& nulls, bool has_nulls) {
        return filter_numbers(values, nulls, has_nulls, kept, kept_rows);
      },
      [&](const BitReader& source, const BitReader& nulls, bool has_nulls, bool valid_only) {
        return filter_bits(source, nulls, has_nulls, kept, kept_rows, valid_only);
      });
}

KeptValuesAppender::KeptValuesAppender(const Column& column, std::size_t block_rows,
                                       std::size_t expected_rows)
    : column_(column), nulls_(nullptr) {
  const ColumnData& data = column.data();
  // `scratch_` and both bit appenders stay empty for a valueless column, so append only counts its
  // rows and finish makes them all null.
  if (data.index() == 0) return;
  const BitReader nulls(column.null_mask());
  if (nulls.any()) {
    nulls_ = nulls.words();
    null_bits_.emplace(column.size());
  }
  std::visit(
      [&](const auto& source) {
        using Storage = std::decay_t<decltype(source)>;
        Storage values;
        if constexpr (std::is_same_v<Storage, Int64Vector> ||
                      std::is_same_v<Storage, Float64Vector>) {
          // `expected_rows` is an estimate, not a limit: a larger result still comes out right,
          // but the vector reallocates and leaves the prepared storage behind.
          values.reserve(expected_rows);
          prepare_fresh_storage(values.data(), expected_rows * sizeof(values[0]),
                                HugePages::ALWAYS);
          // Sized for one block, so the words passed to a single append must not cover more than
          // `block_rows` rows.
          scratch_.resize(block_rows + kCompactionSlack);
        } else if constexpr (std::is_same_v<Storage, BoolVector>) {
          bool_bits_.emplace(column.size());
        } else if constexpr (std::is_same_v<Storage, StringVector>) {
          throw std::logic_error("a table's text is gathered as views");
        }
        // Fixes which alternative `values_` holds, which is how append picks the element type. For
        // bools this vector stays empty until finish replaces it.
        values_ = std::move(values);
      },
      data);
}

// Takes the kept rows of one block, whose first row `begin` must be a multiple of kWordBits: the
// bit masks are entered at a whole word, the numbers at `begin` itself. Blocks must come in row
// order, since each one's rows go after those already gathered.
void KeptValuesAppender::append(std::size_t begin, std::span<const BitWord> kept) {
  const std::uint64_t count = count_set_bits(kept);
  if (count == 0) return;
  rows_ += count;
  const std::size_t first_word = begin / kWordBits;
  const BitWord* nulls = nulls_ == nullptr ? nullptr : nulls_ + first_word;
  if (null_bits_) {
    for (std::size_t w = 0; w < kept.size(); ++w) null_bits_->append(nulls[w], kept[w]);
  }
  if (bool_bits_) {
    const BitReader flags(std::get<BoolVector>(column_.data()));
    for (std::size_t w = 0; w < kept.size(); ++w) {
      const BitWord valid = nulls == nullptr ? kAllBits : ~nulls[w];
      // `nulls` already points at the block's first word and is indexed by `w` alone, while
      // `flags` covers the whole column and needs `first_word` added.
      bool_bits_->append(flags.word(first_word + w) & valid, kept[w]);
    }
    return;
  }
  if (scratch_.empty()) return;
  std::visit(
      [&](auto& values) {
        using Storage = std::decay_t<decltype(values)>;
        if constexpr (std::is_same_v<Storage, Int64Vector> ||
                      std::is_same_v<Storage, Float64Vector>) {
          const auto& source = std::get<Storage>(column_.data());
          // The last block may end inside a word: with 64-bit words, 1000 rows and `begin` 960,
          // one word gives min(64, 40) = 40 rows.
          const std::size_t rows = std::min(kept.size() * kWordBits, source.size() - begin);
          compact_values(source.data() + begin, rows, kept, nulls, scratch_.data());
          const auto* compacted =
              reinterpret_cast<const typename Storage::value_type*>(scratch_.data());
          // Only the first `count` scratch elements belong to this block; what lies after them is
          // left over.
          values.insert(values.end(), compacted, compacted + count);
        }
      },
      values_);
}

// Uses up the appender. Empty and valueless results are built as in `selected`, so both ways of
// filtering agree on them.
Column KeptValuesAppender::finish() && {
  if (rows_ == 0) return Column(column_.name(), column_.dtype());
  if (column_.data().index() == 0) {
    return Column(column_.name(), column_.dtype(), NoValue{}, NullMask(rows_, true));
  }
  NullMask nulls =
      null_bits_ ? bits_from_words(std::move(*null_bits_).finish(), rows_) : NullMask(rows_, false);
  // The packed bools must become `values_` before the visit below, which trims whatever vector it
  // finds there.
  if (bool_bits_) values_ = bits_from_words(std::move(*bool_bits_).finish(), rows_);
  std::visit(
      [](auto& values) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(values)>, NoValue>) {
          release_spare_room(values);
        }
      },
      values_);
  return Column(column_.name(), column_.dtype(), std::move(values_), std::move(nulls));
}

// Rows come out in list order and may repeat. Nothing checks them against the column's size, so
// each must lie inside it.
Column take_values(const Column& column, std::span<const std::uint64_t> rows) {
  return selected(
      column, rows.size(),
      [&](const auto& values, const BitReader& nulls, bool has_nulls) {
        return take_numbers(values, nulls, has_nulls, rows);
      },
      [&](const BitReader& source, const BitReader& nulls, bool has_nulls, bool valid_only) {
        return take_bits(source, nulls, has_nulls, rows, valid_only);
      });
}

}  // namespace pelto
