// Row hashes, built column by column, and typed cell comparison.
#include "clean/row_identity.h"

#include <algorithm>
#include <bit>

#include "clean/text_hash.h"
#include "core/cancellation.h"
#include "kernels/text_cells.h"

namespace pelto {

namespace {

constexpr std::uint64_t kNullCell = 0x6a09e667f3bcc909ULL;

std::uint64_t cell_hash(std::string_view value) {
  return text_hash(value);
}
std::uint64_t cell_hash(std::int64_t value) {
  return static_cast<std::uint64_t>(value);
}
std::uint64_t cell_hash(double value) {
  return double_identity(value);
}
std::uint64_t cell_hash(bool value) {
  return value ? 2 : 1;
}

// Rows [begin, end) of one column folded into their hashes; a column without nulls skips
// the null test.
template <class Values>
void add_column_hashes(const Values& values, const BitReader& nulls, bool has_nulls,
                       std::uint64_t* hashes, std::size_t begin, std::size_t end) {
  if (!has_nulls) {
    for (std::size_t row = begin; row < end; ++row)
      hashes[row] = std::rotl(hashes[row], 23) ^ mix_hash(cell_hash(values[row]));
    return;
  }
  for (std::size_t row = begin; row < end; ++row) {
    const std::uint64_t cell = nulls.bit(row) ? kNullCell : mix_hash(cell_hash(values[row]));
    hashes[row] = std::rotl(hashes[row], 23) ^ cell;
  }
}

// A column's doubles as their representatives by value, for hashing.
struct ValueDoubles {
  const Float64Vector& values;
  double operator[](std::size_t row) const { return value_representative(values[row]); }
};

// Rows are hashed a block at a time through every column, so the block's hashes stay in the
// cache instead of the whole vector of hashes streaming through memory once per column.
constexpr std::size_t kHashBlock = 2048;

}  // namespace

IdentityColumn identity_column(const Column& column) {
  const ColumnData& data = column.data();
  const auto* strings = std::get_if<StringVector>(&data);
  return {&column.null_mask(), &data,
          strings ? AnyTextCells(StringVectorCells(*strings, column.null_mask())) : AnyTextCells()};
}

namespace {

std::vector<IdentityColumn> identity_columns(const std::vector<const Column*>& columns) {
  std::vector<IdentityColumn> result;
  result.reserve(columns.size());
  for (const Column* column : columns) result.push_back(identity_column(*column));
  return result;
}

}  // namespace

RowIdentity::RowIdentity(const std::vector<const Column*>& columns, std::uint64_t row_count,
                         DoubleEquality doubles)
    : RowIdentity(identity_columns(columns), row_count, doubles) {}

RowIdentity::RowIdentity(const std::vector<IdentityColumn>& columns, std::uint64_t row_count,
                         DoubleEquality doubles)
    : hashes_(row_count, 0) {
  const bool by_value = doubles == DoubleEquality::BY_VALUE;
  static const BoolVector kNoBools;
  // Every cell of a NULL_TYPE column reads as null, alike in all rows: it decides nothing, but
  // it is hashed as a column of nulls, so a row hashes alike wherever its cells are equal (row
  // keys of other frames rely on it). It keeps its place in the order the columns are hashed
  // in, but no comparison reads it.
  std::vector<Source> hashed;
  std::vector<bool> has_nulls;
  for (const IdentityColumn& column : columns) {
    const ColumnData& data = *column.values;
    const auto* bools = std::get_if<BoolVector>(&data);
    const std::size_t kind = column.text.index() != 0 ? 1 : data.index();
    hashed.push_back(Source{BitReader(*column.nulls), kind, &data, column.text,
                            BitReader(bools ? *bools : kNoBools), by_value});
    has_nulls.push_back(kind != 0 && hashed.back().nulls.any());
    if (kind != 0) sources_.push_back(hashed.back());
  }
  std::uint64_t* const hashes = hashes_.data();
  for (std::size_t begin = 0; begin < row_count; begin += kHashBlock) {
    throw_if_cancelled();
    const std::size_t end = std::min<std::size_t>(row_count, begin + kHashBlock);
    for (std::size_t c = 0; c < hashed.size(); ++c) {
      const Source& source = hashed[c];
      const ColumnData& data = *source.data;
      switch (source.kind) {
        case 0:
          for (std::size_t row = begin; row < end; ++row)
            hashes[row] = std::rotl(hashes[row], 23) ^ kNullCell;
          break;
        case 1:
          with_text_cells(source.text, [&](const auto& cells) {
            add_column_hashes(TextsByRow{cells}, source.nulls, has_nulls[c], hashes, begin, end);
          });
          break;
        case 2:
          add_column_hashes(std::get<Int64Vector>(data), source.nulls, has_nulls[c], hashes, begin,
                            end);
          break;
        case 3:
          if (source.doubles_by_value) {
            add_column_hashes(ValueDoubles{std::get<Float64Vector>(data)}, source.nulls,
                              has_nulls[c], hashes, begin, end);
          } else {
            add_column_hashes(std::get<Float64Vector>(data), source.nulls, has_nulls[c], hashes,
                              begin, end);
          }
          break;
        default:
          add_column_hashes(source.bools, source.nulls, has_nulls[c], hashes, begin, end);
          break;
      }
    }
    for (std::size_t row = begin; row < end; ++row) hashes[row] = mix_hash(hashes[row]);
  }
}

// The one statement of how two rows' values of a column compare: texts byte for byte, doubles
// by their identity bits, bools by their bit. Calls use(equal) with that typed test, chosen once
// per column.
template <class Use>
bool RowIdentity::with_value_test(const Source& source, const Use& use) {
  switch (source.kind) {
    case 1: {
      bool result = false;
      with_text_cells(source.text, [&](const auto& cells) {
        result = use(
            [&cells](std::uint64_t a, std::uint64_t b) { return cells.text(a) == cells.text(b); });
      });
      return result;
    }
    case 2: {
      const auto& ints = *std::get_if<Int64Vector>(source.data);
      return use([&ints](std::uint64_t a, std::uint64_t b) { return ints[a] == ints[b]; });
    }
    case 3: {
      const auto& doubles = *std::get_if<Float64Vector>(source.data);
      if (source.doubles_by_value) {
        return use([&doubles](std::uint64_t a, std::uint64_t b) {
          return double_identity(value_representative(doubles[a])) ==
                 double_identity(value_representative(doubles[b]));
        });
      }
      return use([&doubles](std::uint64_t a, std::uint64_t b) {
        return double_identity(doubles[a]) == double_identity(doubles[b]);
      });
    }
    default:
      return use([&source](std::uint64_t a, std::uint64_t b) {
        return source.bools.bit(a) == source.bools.bit(b);
      });
  }
}

namespace {

// A null equals only a null; two values compare by `values_equal`.
template <class Equal>
bool cells_equal(const BitReader& nulls, const Equal& values_equal, std::uint64_t a,
                 std::uint64_t b) {
  const bool a_null = nulls.bit(a);
  return a_null == nulls.bit(b) && (a_null || values_equal(a, b));
}

}  // namespace

bool RowIdentity::same(std::uint64_t a, std::uint64_t b) const {
  for (const auto& source : sources_) {
    const bool equal = with_value_test(source, [&](const auto& values_equal) {
      return cells_equal(source.nulls, values_equal, a, b);
    });
    if (!equal) return false;
  }
  return true;
}

// Each column in one pass, rows in order: two streams through memory per column.
template <class Index>
bool RowIdentity::rows_match(const std::vector<Index>& first) const {
  for (const auto& source : sources_) {
    const bool matches = with_value_test(source, [&](const auto& values_equal) {
      // The check between blocks, not in the row loop: a test per row cost 3% of a dedup.
      for (std::uint64_t begin = 0; begin < first.size(); begin += kRowsBetweenChecks) {
        throw_if_cancelled();
        const std::uint64_t end = std::min<std::uint64_t>(first.size(), begin + kRowsBetweenChecks);
        for (std::uint64_t row = begin; row < end; ++row) {
          if (first[row] != row && !cells_equal(source.nulls, values_equal, row, first[row]))
            return false;
        }
      }
      return true;
    });
    if (!matches) return false;
  }
  return true;
}

bool RowIdentity::same_as(const std::vector<std::uint32_t>& first) const {
  return rows_match(first);
}
bool RowIdentity::same_as(const std::vector<std::uint64_t>& first) const {
  return rows_match(first);
}

}  // namespace pelto
