// Text columns are read through TextColumnCells by the kernels the module's conversions use;
// value columns go through the module's own column conversions. Columns not converted are
// shared.
#include "table/table_conversions.h"

#include <stdexcept>

#include "clean/date_cells.h"
#include "clean/number_parsing.h"
#include "clean/shortest_double_text.h"
#include "clean/temporal_text.h"
#include "clean/text_casts.h"
#include "core/overloaded.h"
#include "kernels/value_texts.h"
#include "table/table_columns.h"
#include "text/bool_text.h"

namespace pelto {

namespace {

// The type a message names: a UTC timestamp is a timestamp, as Table.dtypes shows it.
std::string shown_type(LogicalType type) {
  return logical_type_name(type == LogicalType::TIMESTAMP_UTC ? LogicalType::TIMESTAMP : type);
}

// A column of no values holding a text column's name and nulls: what a conversion of text
// reads the null rows from and gives its result.
Column null_rows_of(const std::string& name, const TextColumn& text) {
  // A text column without a validity bitmap has no nulls, so the mask is false for every row.
  if (text.validity() == nullptr) {
    return Column(name, DType::NULL_TYPE, NoValue{}, NullMask(text.size(), false));
  }
  // Validity marks present rows and the null mask marks missing ones, so a copy of the words is
  // inverted: 0b1011 over four rows becomes a mask with only row 2 set. Inverting also sets bits
  // past the last row, which is why the row count goes along with the words.
  std::vector<BitWord> nulls(text.validity()->begin(), text.validity()->end());
  for (BitWord& word : nulls) word = ~word;
  return Column(name, DType::NULL_TYPE, NoValue{}, bits_from_words(nulls, text.size()));
}

// A converted column in the table; text results become a TextColumn.
TableColumn table_column(const std::string& name, const Column& values,
                         std::optional<TemporalKind> kind = std::nullopt) {
  // A text result drops `kind`; for other results it is what separates a date or timestamp from a
  // plain int64 column.
  if (values.dtype() == DType::STRING) return {name, LogicalType::STRING, text_column_of(values)};
  return {name, logical_type_of(values.dtype(), kind), values};
}

TextColumn temporal_text_column(const Column& values, TemporalKind kind) {
  TextColumnBuilder builder;
  builder.reserve(values.size());
  // The values must be in int64 storage. cast_table_column ensures this by the column's temporal
  // kind, format_temporal by checking the storage type.
  temporal_texts(std::get<Int64Vector>(values.data()), values.null_mask(), kind, builder);
  return builder.finish();
}

// Numbers and bools as the text cast_strict gives them, written straight into a text column.
TextColumn value_text_column(const TableColumn& source) {
  TextColumnBuilder builder;
  builder.reserve(source.size());
  // The storage type is chosen once per column, not per row, and each branch supplies only the
  // code that appends one value's text. The text branch leaves the builder empty and is not
  // reached from cast_table_column, which handles text columns itself.
  visit_storage(
      source,
      Overloaded{
          [&builder](const ValueStorage<Int64Vector>& storage) {
            value_texts(
                storage.values, storage.nulls,
                [](std::int64_t value, std::string& out) { out += int64_text(value); }, builder);
          },
          [&builder](const ValueStorage<Float64Vector>& storage) {
            value_texts(
                storage.values, storage.nulls,
                [](double value, std::string& out) { append_shortest_double_text(out, value); },
                builder);
          },
          [&builder](const ValueStorage<BoolVector>& storage) {
            value_texts(
                BitReader(storage.values), storage.nulls,
                [](bool value, std::string& out) { out += bool_word(value); }, builder);
          },
          [&builder](const NullStorage& storage) {  // no values: every row is null
            for (std::uint64_t row = 0; row < storage.size; ++row) builder.append_null();
          },
          [](const TextColumn&) {},  // text is never cast to text
      });
  return builder.finish();
}

// Dates and timestamps have no truth value; refused before any column is cast.
void check_castable(const TableColumn& source, DType target) {
  // Only a temporal column cast to bool is refused here; other targets and other sources pass on
  // to the cast.
  if (target == DType::BOOL && temporal_kind_of(source.type)) {
    throw std::invalid_argument("cannot cast " + shown_type(source.type) + " to bool (column '" +
                                source.name + "')");
  }
}

TableColumn cast_table_column(const TableColumn& source, DType target, CellFailures& failures) {
  return visit_text_or_values(
      source,
      [&](const TextColumn& text) {
        // Text cast to text returns the source column itself, so nothing is read and no failure
        // can be counted.
        if (target == DType::STRING) return source;
        // The cast takes two views of one column: a valueless column that carries the name and the
        // nulls, and the cells that carry the text. Both come from `text`, so their rows line up.
        return table_column(source.name, cast_text_cells(null_rows_of(source.name, text),
                                                         TextColumnCells(text), target, failures));
      },
      [&](const Column& values) -> TableColumn {
        if (target != DType::STRING) {
          // No kind is passed on, so a date cast to int64 comes out as a plain int64 column.
          return table_column(source.name, cast_column(values, target, failures));
        }
        // This must come before value_text_column, which looks only at storage: a date stored as 5
        // would be written as the number "5".
        if (const auto kind = temporal_kind_of(source.type)) {
          return {source.name, LogicalType::STRING, temporal_text_column(values, *kind)};
        }
        return {source.name, LogicalType::STRING, value_text_column(source)};
      });
}

// A parse reads a text column; a null column parses to nulls, anything else is refused.
const Column& unparsed_nulls(const TableColumn& source, const Column& values) {
  // The type decides, not the values: an int64 column whose rows are all null is still refused.
  // Handing `values` back lets callers put the check inside the call that builds the null column.
  if (source.type != LogicalType::NUL) throw_not_text(source.name, shown_type(source.type));
  return values;
}

TableColumn parsed_numbers(const TableColumn& source, const NumberFormat& format,
                           CellFailures& failures) {
  return visit_text_or_values(
      source,
      [&](const TextColumn& text) {
        return table_column(
            source.name, parse_number_cells(null_rows_of(source.name, text), TextColumnCells(text),
                                            format, failures));
      },
      [&](const Column& values) {
        // The check runs as an argument, so a column that is neither text nor null throws before a
        // result is built. A null column becomes int64 with every row null, as there is no cell to
        // suggest another number type.
        return table_column(source.name,
                            all_null_column(unparsed_nulls(source, values), DType::INT64));
      });
}

TableColumn parsed_dates(const TableColumn& source, const MomentReader& reader,
                         CellFailures& failures, std::optional<std::int64_t> assume_offset) {
  return visit_text_or_values(
      source,
      [&](const TextColumn& text) {
        // The parse gives the kind together with the values, and both must reach table_column, or
        // the result would be a plain int64 column.
        auto [values, kind] =
            parse_date_cells(null_rows_of(source.name, text), TextColumnCells(text), reader,
                             failures, assume_offset);
        return table_column(source.name, values, kind);
      },
      [&](const Column& values) {
        // A null column has no cells to tell a date from a timestamp, so the reader supplies the
        // kind.
        return table_column(source.name,
                            all_null_column(unparsed_nulls(source, values), DType::INT64),
                            reader.kind_without_cells());
      });
}

std::vector<std::string> names_of(const CastMapping& mapping) {
  std::vector<std::string> names;
  names.reserve(mapping.size());
  // The order of the mapping is kept, so index i means the same entry in the names, the positions,
  // the targets and the mapping itself.
  for (const auto& entry : mapping) names.push_back(entry.first);
  return names;
}

// Each named column through convert(i, column, failures), its cells' failures reported as
// "cannot <action> '<text>' <target_of(i)>" and counted.
template <class TargetOf, class Convert>
TableConversion converted_columns(const TableData& table, const std::vector<std::string>& names,
                                  const std::vector<std::uint64_t>& positions, bool errors_null,
                                  std::string_view action, const TargetOf& target_of,
                                  const Convert& convert) {
  // Each conversion reads the original table, and the new one is put together only at the end, so
  // a throw midway leaves no half-converted result. A name listed twice is converted twice from
  // the same source; the last result takes the column and both counts are reported.
  TableConversion result;
  std::vector<TableColumn> columns;
  columns.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A fresh counter for each column keeps the counts apart and gives messages that column's own
    // name and target.
    CellFailures failures(names[i], errors_null, action, target_of(i));
    columns.push_back(convert(i, table.column(positions[i]), failures));
    // The count is read after the conversion that fills it. A column without failures is listed
    // too, with 0.
    result.failures.emplace_back(names[i], failures.count());
  }
  result.table = with_replaced_columns(table, positions, std::move(columns));
  return result;
}

}  // namespace

TableConversion cast_strict(const TableData& table, const CastMapping& mapping, bool errors_null) {
  const std::vector<std::string> names = names_of(mapping);
  // The checks run in a fixed order over the whole mapping: unknown columns, then type names, then
  // pairs that cannot be cast. A bad last entry therefore fails before the first column is
  // converted.
  const auto positions = table_column_positions(table, names);
  std::vector<DType> targets;
  for (const auto& [name, type_name] : mapping) {
    targets.push_back(required_cast_target(name, type_name));
  }
  for (std::size_t i = 0; i < positions.size(); ++i) {
    check_castable(table.column(positions[i]), targets[i]);
  }
  // Both functions capture by reference, which holds because they are called only before this call
  // returns. The message repeats the type name as the caller wrote it, taken from the mapping
  // rather than from the resolved target.
  return converted_columns(
      table, names, positions, errors_null, "cast",
      [&mapping](std::size_t i) { return "to " + mapping[i].second; },
      [&targets](std::size_t i, const TableColumn& column, CellFailures& failures) {
        return cast_table_column(column, targets[i], failures);
      });
}

TableConversion parse_numbers(const TableData& table, const std::vector<std::string>& columns,
                              const NumberFormat& format, bool errors_null) {
  // The lookup comes before the format check, so when both are wrong the unknown column is the
  // error reported.
  const auto positions = table_column_positions(table, columns);
  check_number_format(format);
  return converted_columns(
      table, columns, positions, errors_null, "parse",
      [](std::size_t) { return std::string("as a number"); },
      [&format](std::size_t, const TableColumn& column, CellFailures& failures) {
        return parsed_numbers(column, format, failures);
      });
}

TableConversion parse_dates(const TableData& table, const std::vector<std::string>& columns,
                            const std::optional<std::vector<std::string>>& formats,
                            bool errors_null, std::optional<std::int64_t> assume_offset_minutes) {
  const auto positions = table_column_positions(table, columns);
  // One reader serves all the columns, so the formats are handed over once and not again per
  // column.
  const MomentReader reader(formats);
  return converted_columns(
      table, columns, positions, errors_null, "parse",
      [](std::size_t) { return std::string("as a date"); },
      [&](std::size_t, const TableColumn& column, CellFailures& failures) {
        return parsed_dates(column, reader, failures, assume_offset_minutes);
      });
}

TableData format_temporal(const TableData& table, const ColumnKinds& kinds) {
  std::vector<std::uint64_t> positions;
  std::vector<TableColumn> texts;
  // `kinds` goes by column position, not by name, so repeated names cause no confusion. The loop
  // stops at the shorter of the two: three kinds for five columns leave the last two untouched.
  for (std::uint64_t i = 0; i < kinds.size() && i < table.num_cols(); ++i) {
    // An entry without a kind leaves its column out of `positions`, so the result shares it
    // unchanged.
    if (!kinds[i]) continue;
    const TableColumn& source = table.column(i);
    // Storage is tested rather than logical type, so a plain int64 column is written as a date or
    // timestamp when a kind is given for it. The kind comes from `kinds` even where the column's
    // own type names another.
    if (storage_type_of(source.type) != DType::INT64) {
      throw_not_temporal_storage(source.name, logical_type_name(source.type), *kinds[i]);
    }
    positions.push_back(i);
    texts.push_back({source.name, LogicalType::STRING,
                     temporal_text_column(std::get<Column>(source.storage), *kinds[i])});
  }
  // Texts and positions were pushed in pairs, so they match by index. With no kind given both are
  // empty and the result has the same columns as the table.
  return with_replaced_columns(table, positions, std::move(texts));
}

}  // namespace pelto
