// cast_types: one typed loop per pair of source storage and target type.
#include "clean/cast_types.h"

#include <cmath>
#include <stdexcept>

#include "clean/byte_maps.h"
#include "clean/column_reading.h"
#include "clean/text_numbers.h"
#include "core/overloaded.h"
#include "text/bool_text.h"

namespace pelto {

namespace {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <DType Target>
using StorageOf = std::variant_alternative_t<storage_index(Target), ColumnData>;

// A column of `Target` holding convert(value) for every non-null row. `convert` returns the
// new value, or an optional of it whose emptiness makes the row null.
template <DType Target, class Values, class Convert>
Column converted_column(const Column& source, const Values& values, const Convert& convert) {
  using Value = typename StorageOf<Target>::value_type;
  constexpr bool kBits = std::is_same_v<Value, bool>;
  const BitReader nulls(source.null_mask());
  const std::size_t rows = nulls.size();
  std::vector<BitWord> result_nulls(word_count(rows));
  for (std::size_t w = 0; w < result_nulls.size(); ++w) result_nulls[w] = nulls.word(w);
  std::conditional_t<kBits, std::vector<BitWord>, std::vector<Value>> result(
      kBits ? word_count(rows) : rows);
  for (std::size_t i = 0; i < rows; ++i) {
    if (nulls.bit(i)) continue;
    auto value = convert(values[i]);
    Value converted;
    if constexpr (IsOptional<decltype(value)>::value) {
      if (!value) {
        set_bit(result_nulls, i);
        continue;
      }
      converted = std::move(*value);
    } else {
      converted = std::move(value);
    }
    if constexpr (kBits) {
      if (converted) set_bit(result, i);
    } else {
      result[i] = std::move(converted);
    }
  }
  ColumnData data;
  if constexpr (kBits) {
    data = bits_from_words(result, rows);
  } else {
    data = std::move(result);
  }
  return Column(source.name(), Target, std::move(data), bits_from_words(result_nulls, rows));
}

// A number-to-number conversion that never makes a null: one branch-free pass over every
// slot, then the placeholders of the null rows; the null mask is shared.
template <DType Target, class Values, class Convert>
Column converted_numbers(const Column& source, const Values& values, const Convert& convert) {
  using Value = typename StorageOf<Target>::value_type;
  std::vector<Value> result(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) result[i] = convert(values[i]);
  for_each_set_bit(BitReader(source.null_mask()),
                   [&result](std::size_t row) { result[row] = Value{}; });
  return source.with_values(Target, std::move(result));
}

// Same type: the values as they are, null rows holding the placeholder; the column itself
// (sharing its storage) when its null rows already hold it.
template <class Vector>
Column same_type_column(const Column& source, DType type, const Vector& values) {
  if (source.is_type_consistent() && source.null_slots_hold_placeholders()) return source;
  using Value = typename Vector::value_type;
  return source.with_values(type, with_null_rows_set(values, source.null_mask(), Value{}));
}

template <class Number>
std::optional<Number> prefix_value(const std::optional<ParsedNumber<Number>>& parsed) {
  if (!parsed) return std::nullopt;
  return parsed->value;
}

// The integer that std::stoll reads from the "%f" text of `value`. The text's integer part
// is the truncated value unless the six-decimal rounding carries into it, which needs a
// fraction of 0.9999995 or more; such values, and huge or special ones, take the text path.
std::optional<std::int64_t> int64_of_fixed_text(double value) {
  if (std::fabs(value) < 0x1p52) {
    const double whole = std::trunc(value);
    if (std::fabs(value - whole) < 0.999999) return static_cast<std::int64_t>(whole);
  }
  return prefix_value(parse_int64_prefix(double_text(value)));
}

Column cast_strings(const Column& source, const StringVector& values, DType target) {
  switch (target) {
    case DType::STRING:
      return same_type_column(source, target, values);
    case DType::INT64:
      return converted_column<DType::INT64>(source, values, [](const std::string& text) {
        return prefix_value(parse_int64_prefix(text));
      });
    case DType::FLOAT64:
      return converted_column<DType::FLOAT64>(source, values, [](const std::string& text) {
        return prefix_value(parse_double_prefix(text));
      });
    default: {
      const ByteMap table = lower_case_map();
      const auto lower = [&table](unsigned char byte) { return table[byte]; };
      return converted_column<DType::BOOL>(source, values, [&lower](const std::string& text) {
        return is_true_or_one(text, lower);
      });
    }
  }
}

Column cast_int64s(const Column& source, const Int64Vector& values, DType target) {
  switch (target) {
    case DType::STRING:
      return converted_column<DType::STRING>(source, values, int64_text);
    case DType::INT64:
      return same_type_column(source, target, values);
    case DType::FLOAT64:
      return converted_numbers<DType::FLOAT64>(
          source, values, [](std::int64_t value) { return static_cast<double>(value); });
    default:
      return converted_column<DType::BOOL>(source, values,
                                           [](std::int64_t value) { return value != 0; });
  }
}

Column cast_float64s(const Column& source, const Float64Vector& values, DType target) {
  switch (target) {
    case DType::STRING:
      return converted_column<DType::STRING>(source, values, double_text);
    case DType::INT64:
      return converted_column<DType::INT64>(source, values, int64_of_fixed_text);
    case DType::FLOAT64:
      return same_type_column(source, target, values);
    default:  // NaN is true, -0.0 false
      return converted_column<DType::BOOL>(source, values,
                                           [](double value) { return value != 0.0; });
  }
}

Column cast_bools(const Column& source, const BoolVector& storage, DType target) {
  const BitReader values(storage);
  switch (target) {
    case DType::STRING:
      return converted_column<DType::STRING>(source, values, bool_text);
    case DType::INT64:
      return converted_column<DType::INT64>(
          source, values, [](bool value) { return static_cast<std::int64_t>(value ? 1 : 0); });
    case DType::FLOAT64:
      return converted_column<DType::FLOAT64>(source, values,
                                              [](bool value) { return value ? 1.0 : 0.0; });
    default:
      return same_type_column(source, target, storage);
  }
}

// A NULL_TYPE cell that is not null reads as no value, whose text is empty: a string target
// keeps the empty text, the number targets cannot parse it, and a bool target reads false.
Column cast_no_values(const Column& source, DType target) {
  struct EmptyCells {
    NoValue operator[](std::size_t) const { return {}; }
  } cells;
  switch (target) {
    case DType::STRING:
      return converted_column<DType::STRING>(source, cells, [](NoValue) { return std::string(); });
    case DType::INT64:
      return converted_column<DType::INT64>(source, cells,
                                            [](NoValue) { return std::optional<std::int64_t>(); });
    case DType::FLOAT64:
      return converted_column<DType::FLOAT64>(source, cells,
                                              [](NoValue) { return std::optional<double>(); });
    default:
      return converted_column<DType::BOOL>(source, cells, [](NoValue) { return false; });
  }
}

Column cast_column(const Column& source, DType target) {
  ColumnData stand_in;
  const ColumnData& data = storage_of_value_rows(source, stand_in);
  return std::visit(
      Overloaded{
          [&](const NoValue&) { return cast_no_values(source, target); },
          [&](const StringVector& values) { return cast_strings(source, values, target); },
          [&](const Int64Vector& values) { return cast_int64s(source, values, target); },
          [&](const Float64Vector& values) { return cast_float64s(source, values, target); },
          [&](const BoolVector& values) { return cast_bools(source, values, target); },
      },
      data);
}

}  // namespace

std::optional<DType> cast_target(const std::string& type_name) {
  if (type_name == "string") return DType::STRING;
  if (type_name == "int64") return DType::INT64;
  if (type_name == "float64") return DType::FLOAT64;
  if (type_name == "bool") return DType::BOOL;
  return std::nullopt;
}

Frame cast_types(const Frame& frame, const ColumnMapping& mapping) {
  std::vector<Column> columns;
  columns.reserve(frame.num_cols());
  for (const auto& column : frame.columns()) {
    const auto found = mapping.find(column.name());
    if (found == mapping.end()) {
      columns.push_back(column.clone());
      continue;
    }
    const auto target = cast_target(found->second);
    if (!target) {
      throw std::invalid_argument("Unknown target dtype for column '" + column.name() +
                                  "': " + found->second);
    }
    columns.push_back(cast_column(column, *target));
  }
  return Frame(std::move(columns));
}

}  // namespace pelto
