// Reading each column in row order and writing every row to its place: where a sort leaves
// few distinct keys, the writes run in as many sequential streams, while a gather in sorted
// order would read every row from another page. Measured 2.2-2.7x faster than the gather on
// 10 M rows of 1,000 keys.
#include "clean/place_rows.h"

#include "core/bit_words.h"
#include "core/fresh_storage.h"
#include "core/overloaded.h"

namespace pelto {

namespace {

template <class T>
std::vector<T> placed_values(const std::vector<T>& values, const BitReader& nulls, bool has_nulls,
                             const RowPositions& places) {
  std::vector<T> result = fresh_vector<T>(places.size());
  for (std::size_t row = 0; row < places.size(); ++row) {
    if (!has_nulls || !nulls.bit(row)) result[places[row]] = values[row];
  }
  return result;
}

// The bits set in `bits` (and not in `unless`) set at their rows' places.
std::vector<bool> placed_bits(const BitReader& bits, const BitReader* unless,
                              const RowPositions& places) {
  std::vector<bool> result(places.size(), false);
  for_each_set_bit(bits, [&](std::size_t row) {
    if (unless == nullptr || !unless->bit(row)) result[places[row]] = true;
  });
  return result;
}

ColumnData placed_data(const ColumnData& data, const BitReader& nulls, bool has_nulls,
                       const RowPositions& places) {
  return std::visit(Overloaded{
                        [](const NoValue&) -> ColumnData { return NoValue{}; },
                        [&](const BoolVector& bits) -> ColumnData {
                          return placed_bits(BitReader(bits), has_nulls ? &nulls : nullptr, places);
                        },
                        [&](const auto& values) -> ColumnData {
                          return placed_values(values, nulls, has_nulls, places);
                        },
                    },
                    data);
}

Column place_column_rows(const Column& source, const RowPositions& places) {
  if (places.empty()) return Column(source.name(), source.dtype());  // as take_rows does
  const ColumnData& data = source.data();                            // tests the type first
  if (std::holds_alternative<NoValue>(data)) {
    return Column(source.name(), source.dtype(), NoValue{}, NullMask(places.size(), true));
  }
  const BitReader nulls(source.null_mask());
  const bool has_nulls = nulls.any();
  NullMask placed_nulls =
      has_nulls ? placed_bits(nulls, nullptr, places) : NullMask(places.size(), false);
  return Column(source.name(), source.dtype(), placed_data(data, nulls, has_nulls, places),
                std::move(placed_nulls));
}

}  // namespace

Frame place_rows(const Frame& frame, const RowPositions& places) {
  std::vector<Column> columns;
  columns.reserve(frame.num_cols());
  for (const auto& column : frame.columns()) columns.push_back(place_column_rows(column, places));
  return Frame(std::move(columns));
}

}  // namespace pelto
