// concat over TableData: the schema settled first, then each column joined from its pieces.
#include "table/table_concat.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "clean/concat_pieces.h"
#include "clean/named_columns.h"
#include "core/cancellation.h"
#include "core/column_concat.h"
#include "interop/text_column_import.h"

namespace pelto {

namespace {

// Two parallel lists: types[i] belongs to names[i], so both must grow together. The order of the
// names is the column order of the result.
struct Schema {
  std::vector<std::string> names;
  std::vector<LogicalType> types;
};

// The type two tables' columns of one name give together.
LogicalType combined(const std::string& name, LogicalType known, LogicalType other) {
  // Null gives way to whatever the other side is; two nulls stay null and are settled once all
  // tables have been seen.
  if (known == other || other == LogicalType::NUL) return known;
  if (known == LogicalType::NUL) return other;
  const auto number = [](LogicalType type) {
    return type == LogicalType::INT64 || type == LogicalType::FLOAT64;
  };
  // Equal types have already returned, so this pair is one int64 and one float64, in either order.
  if (number(known) && number(other)) return LogicalType::FLOAT64;
  // Dates and timestamps end here too when paired with int64 or with each other: sharing int64
  // storage does not make them one type.
  throw ConcatTypeMismatch(name, known, other);
}

Schema schema_of(const std::vector<TableData>& tables) {
  Schema schema;
  for (const TableData& table : tables) {
    const std::vector<std::string> names = table.column_names();
    std::unordered_set<std::string> seen;
    for (const std::string& name : names) {
      // A name repeated within one table is handled at its first appearance, but with the type of
      // its last column, the same one valued_column picks when the data is joined.
      if (!seen.insert(name).second) continue;
      const LogicalType type = table.column(*last_position_of(names, name)).type;
      const auto known = std::find(schema.names.begin(), schema.names.end(), name);
      if (known == schema.names.end()) {
        schema.names.push_back(name);
        schema.types.push_back(type);
        continue;
      }
      // The reference updates the schema in place, so types fold from table to table: null, then
      // int64, then float64 settles as int64 after the second table and float64 after the third.
      LogicalType& settled = schema.types[static_cast<std::size_t>(known - schema.names.begin())];
      settled = combined(name, settled, type);
    }
  }
  // This has to wait until all tables are read: turning null into text earlier would make a later
  // int64 column of that name a mismatch.
  for (LogicalType& type : schema.types) {
    if (type == LogicalType::NUL) type = LogicalType::STRING;
  }
  return schema;
}

// The table's column of that name (its last), unless it lacks one or it holds nulls only.
const TableColumn* valued_column(const TableData& table, const std::string& name) {
  const std::optional<std::uint64_t> position = last_position_of(table.column_names(), name);
  // A missing column and a null-typed one both give nullptr, so callers fill null rows for either
  // in the same way. Otherwise the pointer leads into `table`.
  if (!position) return nullptr;
  const TableColumn& column = table.column(*position);
  return column.type == LogicalType::NUL ? nullptr : &column;
}

TextColumn null_text(std::uint64_t rows) {
  TextColumnBuilder builder;
  builder.reserve(rows);
  for (std::uint64_t row = 0; row < rows; ++row) builder.append_null();
  return builder.finish();
}

TextColumn joined_text(const std::vector<TableData>& tables, const std::string& name) {
  std::vector<TextColumn> pieces;
  pieces.reserve(tables.size());
  for (const TableData& table : tables) {
    const TableColumn* column = valued_column(table, name);
    // Every table adds a piece, even when it lacks the column, or the rows of later tables would
    // shift up. The schema settled on text, so a column found here has text storage.
    pieces.push_back(column ? std::get<TextColumn>(column->storage) : null_text(table.num_rows()));
  }
  return concat_text(pieces);
}

Column joined_values(const std::vector<TableData>& tables, const std::string& name,
                     LogicalType type) {
  const DType storage = storage_type_of(type);
  std::vector<Column> pieces;
  pieces.reserve(tables.size());
  for (const TableData& table : tables) {
    const TableColumn* column = valued_column(table, name);
    if (column == nullptr) {
      pieces.push_back(null_column(name, storage, table.num_rows()));
      continue;
    }
    const Column& values = std::get<Column>(column->storage);
    // The schema lets storage differ only where int64 meets float64, so a piece of another type
    // must be int64 values to widen.
    pieces.push_back(values.dtype() == storage ? values : float64_of_int64(name, values));
  }
  return concatenate_columns(name, storage, pieces);
}

}  // namespace

// The base class is initialised first, so the message reads `name` before the move into name_ can
// empty it.
ConcatTypeMismatch::ConcatTypeMismatch(std::string name, LogicalType known, LogicalType other)
    : std::invalid_argument("column '" + name + "' is " + logical_type_name(known) +
                            " in one table and " + logical_type_name(other) + " in another"),
      name_(std::move(name)),
      known_(known),
      other_(other) {}

TableData concat_tables(const std::vector<TableData>& tables) {
  // Settling the schema first means a type mismatch throws before any column is joined.
  const Schema schema = schema_of(tables);
  std::uint64_t rows = 0;
  // Rows are summed from the tables, not the columns, so the count also holds when no table has a
  // column. An empty list gives no columns and no rows.
  for (const TableData& table : tables) rows += table.num_rows();
  std::vector<TableColumn> columns;
  columns.reserve(schema.names.size());
  for (std::size_t c = 0; c < schema.names.size(); ++c) {
    throw_if_cancelled();  // between columns: one column takes milliseconds
    const std::string& name = schema.names[c];
    const LogicalType type = schema.types[c];
    // Null types have already become text, so the other branch sees only types with value storage:
    // numbers, bools, dates and timestamps.
    if (type == LogicalType::STRING) {
      columns.push_back({name, type, joined_text(tables, name)});
    } else {
      columns.push_back({name, type, joined_values(tables, name, type)});
    }
  }
  return TableData(std::move(columns), rows);
}

}  // namespace pelto
