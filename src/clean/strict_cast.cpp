// One typed loop per pair of source storage and target type; a column cast to its own type
// is shared as it is.
#include "clean/strict_cast.h"

#include <cmath>
#include <stdexcept>

#include "clean/cast_types.h"
#include "clean/named_columns.h"
#include "clean/shortest_double_text.h"
#include "clean/text_casts.h"
#include "core/overloaded.h"

namespace pelto {

namespace {

// Numbers and bools: convert(value) gives an optional result; its emptiness is a failure.
template <class Value, class Values, class Convert, class TextOf>
Column cast_values(const Column& source, const Values& values, DType target, const Convert& convert,
                   const TextOf& text_of, CellFailures& failures) {
  // The first callback converts a row and writes its result through `value`; the second renders
  // the same source cell as text, for reporting a cell that failed. Both index `values` by row, so
  // `values` must be the storage of `source` itself.
  return converted_rows<Value>(
      source, target,
      [&](std::size_t row, Value& value) {
        auto converted = convert(values[row]);
        if (!converted) return Converted::FAILED;
        value = std::move(*converted);
        return Converted::VALUE;
      },
      [&](std::size_t row) { return text_of(values[row]); }, failures);
}

// Exact comparison: -0.0 equals 0.0 and gives false, while 0.5, 2 and NaN match neither test and
// come back empty, which cast_values reports as a failure.
std::optional<bool> bool_of_number(double value) {
  if (value == 0.0) return false;
  if (value == 1.0) return true;
  return std::nullopt;
}

// 3.0 gives 3; 2.5 is refused because its truncation is 2. NaN fails the equality, since it never
// equals itself. An infinity equals its own truncation, so only the range test stops it. The lower
// bound is inclusive because -2^63 is itself an int64.
std::optional<std::int64_t> whole_int64(double value) {
  // 2^63 is the first double past the range; every whole double below it fits.
  if (std::trunc(value) == value && value >= -0x1p63 && value < 0x1p63) {
    // Converting an out-of-range double to an integer is undefined behaviour, so this must stay
    // behind the range test.
    return static_cast<std::int64_t>(value);
  }
  return std::nullopt;
}

Column cast_int64s(const Column& source, const Int64Vector& values, DType target,
                   CellFailures& failures) {
  const auto text = [](std::int64_t value) { return int64_text(value); };
  switch (target) {
    case DType::STRING:
      return cast_values<std::string>(
          source, values, target, [](std::int64_t v) { return std::optional(int64_text(v)); }, text,
          failures);
    case DType::FLOAT64:
      return cast_values<double>(
          source, values, target,
          [](std::int64_t v) { return std::optional(static_cast<double>(v)); }, text, failures);
    // Bool is the target left over: cast_column has already returned for int64, and the other two
    // have their cases. A type added to DType would land here without a warning.
    default:
      // Going through double is harmless here: small integers are exact, and rounding a large one
      // can never produce 0 or 1.
      return cast_values<bool>(
          source, values, target,
          [](std::int64_t v) { return bool_of_number(static_cast<double>(v)); }, text, failures);
  }
}

Column cast_float64s(const Column& source, const Float64Vector& values, DType target,
                     CellFailures& failures) {
  const auto text = [](double value) { return shortest_double_text(value); };
  switch (target) {
    case DType::STRING:
      return cast_values<std::string>(
          source, values, target, [](double v) { return std::optional(shortest_double_text(v)); },
          text, failures);
    case DType::INT64:
      // The one numeric target here that can refuse an ordinary number for its fraction or size:
      // 2.5 fails, and so does 1e19.
      return cast_values<std::int64_t>(source, values, target, whole_int64, text, failures);
    default:
      return cast_values<bool>(source, values, target, bool_of_number, text, failures);
  }
}

Column cast_bools(const Column& source, const BoolVector& storage, DType target,
                  CellFailures& failures) {
  // Bools are stored as packed bits; the reader lets cast_values index them with the same
  // `values[row]` as the other storages.
  const BitReader values(storage);
  const auto text = [](bool value) { return bool_text(value); };
  switch (target) {
    case DType::STRING:
      return cast_values<std::string>(
          source, values, target, [](bool v) { return std::optional(bool_text(v)); }, text,
          failures);
    case DType::INT64:
      return cast_values<std::int64_t>(
          source, values, target, [](bool v) { return std::optional<std::int64_t>(v ? 1 : 0); },
          text, failures);
    default:
      return cast_values<double>(
          source, values, target, [](bool v) { return std::optional(v ? 1.0 : 0.0); }, text,
          failures);
  }
}

}  // namespace

Column cast_column(const Column& source, DType target, CellFailures& failures) {
  // The switches in the typed helpers rely on this early return: none of them has a case for its
  // own source type.
  if (source.dtype() == target) return source;
  const ColumnData& data = source.data();
  return std::visit(
      Overloaded{
          // a column of no values has nothing to convert
          [&](const NoValue&) { return all_null_column(source, target); },
          [&](const StringVector& texts) {
            return cast_text_cells(source, StringVectorCells(texts, source.null_mask()), target,
                                   failures);
          },
          [&](const Int64Vector& values) { return cast_int64s(source, values, target, failures); },
          [&](const Float64Vector& values) {
            return cast_float64s(source, values, target, failures);
          },
          [&](const BoolVector& values) { return cast_bools(source, values, target, failures); },
      },
      data);
}

// `column` serves only the message, as in "unknown type 'decimal' for column 'amount': use string,
// int64, float64 or bool".
DType required_cast_target(const std::string& column, const std::string& type_name) {
  const auto target = cast_target(type_name);
  if (!target) {
    throw std::invalid_argument("unknown type '" + type_name + "' for column '" + column +
                                "': use string, int64, float64 or bool");
  }
  return *target;
}

ConversionResult cast_strict(const Frame& frame, const CastMapping& mapping, bool errors_null) {
  std::vector<std::string> names;
  for (const auto& entry : mapping) names.push_back(entry.first);
  // Names are resolved before types are checked, so when a mapping has both an unknown column and
  // an unknown type, the column is reported.
  const auto positions = named_column_positions(frame, names);
  std::vector<DType> targets;
  // A separate pass, so that a bad type name in the last entry throws before the first column has
  // been converted.
  for (const auto& [name, type_name] : mapping)
    targets.push_back(required_cast_target(name, type_name));
  ConversionResult result;
  std::vector<Column> columns;
  // `mapping`, `positions`, `targets` and `columns` run in parallel: index i means the same entry
  // in each.
  for (std::size_t i = 0; i < mapping.size(); ++i) {
    const std::string& name = mapping[i].first;
    // A fresh object per column keeps the counts separate. The last two arguments supply the
    // wording around the cell, as in "cannot cast '2,000' to int64".
    CellFailures failures(name, errors_null, "cast", "to " + mapping[i].second);
    columns.push_back(cast_column(frame.column(positions[i]), targets[i], failures));
    // Read only after the cast, which fills the count. A column without failures is listed too,
    // with 0.
    result.failures.emplace_back(name, failures.count());
  }
  result.frame = with_replaced_columns(frame, positions, std::move(columns));
  return result;
}

}  // namespace pelto
