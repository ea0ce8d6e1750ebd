// fill_nulls: one conversion per selected column, then a typed copy with null rows set.
#include "clean/fill_nulls.h"

#include <stdexcept>

#include "clean/column_reading.h"
#include "clean/text_numbers.h"
#include "core/cell_convert.h"
#include "text/bool_text.h"

namespace pelto {

namespace {

[[noreturn]] void throw_incompatible() {
  throw std::invalid_argument(kFillIncompatible);
}

template <class Number>
Number number_or_throw(const std::optional<Number>& parsed) {
  if (!parsed) throw_incompatible();
  return *parsed;
}

bool bool_from_text(const std::string& text) {
  const std::optional<bool> value = bool_word_or_digit(text);
  if (!value) throw_incompatible();
  return *value;
}

CellValue converted_text(DType type, const std::string& text) {
  switch (type) {
    case DType::STRING:
      return text;
    case DType::INT64:
      return number_or_throw(parse_int64_whole(text));
    case DType::FLOAT64:
      return number_or_throw(parse_double_whole(text));
    case DType::BOOL:
      return bool_from_text(text);
    default:
      throw_incompatible();
  }
}

// Whether filling leaves the column as it is, so that it can be shared: a fill value meets
// no null row, or no value leaves every null row null with the placeholder it already holds.
bool fill_keeps_column(const Column& source, const CellValue& converted) {
  if (!source.is_type_consistent() || std::holds_alternative<NoValue>(source.data())) return false;
  if (converted.index() == CELL_NONE) return source.null_slots_hold_placeholders();
  return !BitReader(source.null_mask()).any();
}

}  // namespace

CellValue fill_value_for(DType type, const CellValue& value) {
  if (std::holds_alternative<NoValue>(value)) return NoValue{};
  if (const auto* text = std::get_if<std::string>(&value)) return converted_text(type, *text);
  switch (type) {
    case DType::STRING:
      return cell_to_string(value);
    case DType::INT64:
      return cell_to_int64(value);
    case DType::FLOAT64:
      return cell_to_float64(value);
    case DType::BOOL:
      return cell_to_bool(value);
    default:
      throw_incompatible();
  }
}

Column fill_column_nulls(const Column& source, const CellValue& fill) {
  const CellValue converted = fill_value_for(source.dtype(), fill);
  if (!is_valid_dtype(source.dtype()) && source.size() > 0) {
    // Such a tag has no storage to append to, so its first row already fails.
    throw std::logic_error(kColumnTypeInconsistency);
  }
  if (fill_keeps_column(source, converted)) return source;
  ColumnData stand_in;
  const ColumnData& data = storage_of_value_rows(source, stand_in);
  const NullMask& mask = source.null_mask();
  const bool fills = converted.index() != CELL_NONE;
  ColumnData values = std::visit(
      [&](const auto& typed) -> ColumnData {
        using Vector = std::decay_t<decltype(typed)>;
        if constexpr (std::is_same_v<Vector, NoValue>) {
          return NoValue{};
        } else {
          using Value = typename Vector::value_type;
          const Value at_null = fills ? std::get<Value>(converted) : Value{};
          return with_null_rows_set(typed, mask, at_null);
        }
      },
      data);
  // A NULL_TYPE cell reads as no value, so it comes out null whatever its mask said.
  NullMask result_mask = fills                                   ? NullMask(mask.size(), false)
                         : std::holds_alternative<NoValue>(data) ? NullMask(mask.size(), true)
                                                                 : mask;
  return Column(source.name(), source.dtype(), std::move(values), std::move(result_mask));
}

Frame fill_nulls(const Frame& frame, const CellValue& value, const Subset& subset) {
  const auto selected = selection_flags(frame, resolve_subset(frame, subset));
  std::vector<Column> columns;
  columns.reserve(frame.num_cols());
  for (std::uint64_t i = 0; i < frame.num_cols(); ++i) {
    const Column& column = frame.column(i);
    columns.push_back(selected[i] ? fill_column_nulls(column, value) : column.clone());
  }
  return Frame(std::move(columns));
}

}  // namespace pelto
