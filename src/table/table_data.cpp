// TableData: conversion from and to the module's Frame, and row selection that shares every
// block and value vector it can.
#include "table/table_data.h"

#include <stdexcept>

#include "clean/filter_rows.h"
#include "clean/place_rows.h"
#include "interop/utf8.h"
#include "table/bit_compaction.h"
#include "table/text_gather.h"
#include "table/value_gather.h"

namespace pelto {

namespace {

// The bytes a text column keeps in its blocks: those of texts too long to sit in a view.
std::uint64_t block_bytes_of(const StringVector& values) {
  std::uint64_t total = 0;
  for (const std::string& value : values) {
    // A text of exactly kMaxInline bytes still fits in its view, so it adds nothing to the total.
    if (value.size() > static_cast<std::size_t>(TextView::kMaxInline)) total += value.size();
  }
  return total;
}

// A null row puts an empty string in the values as well as a true entry in the mask, which keeps
// the two aligned by row. Only the mask then tells a null from a text that is really empty.
Column column_of(const std::string& name, const TextColumn& text) {
  StringVector values;
  values.reserve(text.size());
  NullMask nulls(text.size(), false);
  for (std::uint64_t row = 0; row < text.size(); ++row) {
    if (text.is_null(row)) {
      nulls[row] = true;
      values.emplace_back();
    } else {
      values.emplace_back(text.text(row));
    }
  }
  return Column(name, DType::STRING, std::move(values), std::move(nulls));
}

// STRING and TextColumn belong together in both directions: a module Column tagged STRING is
// refused even when it is consistent. Any other type needs a Column whose dtype is its storage
// type, so a date passes over int64 and fails over float64. visit_storage relies on this match
// when it takes the typed vector by std::get.
bool holds_type(const TableColumn& column) {
  return visit_text_or_values(
      column, [&](const TextColumn&) { return column.type == LogicalType::STRING; },
      [&](const Column& values) {
        return column.type != LogicalType::STRING && values.is_type_consistent() &&
               values.dtype() == storage_type_of(column.type);
      });
}

}  // namespace

// Text entering the table is checked once here; nothing downstream checks it again.
TextColumn text_column_of(const Column& column) {
  // std::get throws std::bad_variant_access when the column holds no strings, so callers test the
  // dtype first, as from_frame does.
  const auto& values = std::get<StringVector>(column.data());
  const BitReader nulls(column.null_mask());
  TextColumnBuilder builder;
  builder.reserve(values.size());
  builder.reserve_bytes(block_bytes_of(values));
  for (std::size_t row = 0; row < values.size(); ++row) {
    // The null test comes before the UTF-8 test, so whatever bytes lie under a null are neither
    // checked nor copied.
    if (nulls.bit(row)) {
      builder.append_null();
      continue;
    }
    if (!is_valid_utf8(values[row])) {
      throw std::invalid_argument("Column '" + column.name() + "': the text in row " +
                                  std::to_string(row) + " is not valid UTF-8");
    }
    builder.append(values[row]);
  }
  return builder.finish();
}

std::uint64_t TableColumn::size() const {
  return std::visit([](const auto& cells) -> std::uint64_t { return cells.size(); }, storage);
}

// The checks run on the member after the move, because the parameter is empty by then. The type is
// tested before the length, so a column that fails both is reported for its storage. A table
// without columns passes with any row count.
TableData::TableData(std::vector<TableColumn> columns, std::uint64_t rows)
    : columns_(std::move(columns)), rows_(rows) {
  for (const TableColumn& column : columns_) {
    if (!holds_type(column)) {
      throw std::invalid_argument("Column '" + column.name + "': its storage does not hold " +
                                  logical_type_name(column.type) + " values");
    }
    if (column.size() != rows_) {
      throw std::invalid_argument("Column '" + column.name + "' has " +
                                  std::to_string(column.size()) + " rows, the table has " +
                                  std::to_string(rows_));
    }
  }
}

TableData TableData::from_frame(const Frame& frame, const ColumnKinds& kinds) {
  std::vector<TableColumn> columns;
  columns.reserve(frame.num_cols());
  for (std::size_t i = 0; i < frame.num_cols(); ++i) {
    const Column& column = frame.column(i);
    // The branch on dtype below leads to a std::get on the strings, so a tag that disagrees with
    // its storage has to be refused before it.
    if (!column.is_type_consistent() || !column.holds_rows(column.size())) {
      throw std::invalid_argument("Column '" + column.name() +
                                  "': its type tag does not match its storage");
    }
    // `kinds` may be shorter than the frame: with one entry and three columns, columns 1 and 2
    // have no kind and keep the plain type of their dtype.
    const std::optional<TemporalKind> kind = i < kinds.size() ? kinds[i] : std::nullopt;
    if (kind && column.dtype() != DType::INT64) {
      throw std::invalid_argument("Column '" + column.name() + "' cannot be " +
                                  temporal_kind_name(*kind) + ": it is " +
                                  dtype_name(column.dtype()) + ", not int64");
    }
    const LogicalType type = logical_type_of(column.dtype(), kind);
    if (column.dtype() == DType::STRING) {
      columns.push_back({column.name(), type, text_column_of(column)});
    } else {
      columns.push_back({column.name(), type, column});
    }
  }
  return TableData(std::move(columns), frame.num_rows());
}

Column TableData::frame_column(std::uint64_t i) const {
  const TableColumn& column = columns_.at(i);
  return visit_text_or_values(
      column, [&](const TextColumn& text) { return column_of(column.name, text); },
      [&](Column values) {
        // The name in the TableColumn is the one that counts. The stored Column can carry another,
        // since evaluate_expression renames a bare column without touching its storage. Taking
        // `values` by value lets the name be set on a copy and leaves the table as it was.
        values.set_name(column.name);
        return values;
      });
}

Frame TableData::to_frame() const {
  std::vector<Column> columns;
  columns.reserve(columns_.size());
  for (std::uint64_t i = 0; i < columns_.size(); ++i) columns.push_back(frame_column(i));
  return Frame(std::move(columns));
}

ColumnKinds TableData::temporal_kinds() const {
  ColumnKinds kinds;
  kinds.reserve(columns_.size());
  for (const TableColumn& column : columns_) kinds.push_back(temporal_kind_of(column.type));
  return kinds;
}

std::vector<std::string> TableData::column_names() const {
  std::vector<std::string> names;
  names.reserve(columns_.size());
  for (const TableColumn& column : columns_) names.push_back(column.name);
  return names;
}

// A plain sum over the columns, which does not look for storage that two of them share.
std::uint64_t TableData::memory_usage() const {
  std::uint64_t total = 0;
  for (const TableColumn& column : columns_) {
    total += std::visit([](const auto& cells) -> std::uint64_t { return cells.memory_usage(); },
                        column.storage);
  }
  return total;
}

// Calls `text` or `values` once per column and wraps either result as ColumnStorage, so that both
// branches return one type. Names and logical types carry over unchanged. The constructor then
// compares each result with `rows`, so a selection that yields another length throws instead of
// giving a ragged table.
template <class TextSelect, class ValueSelect>
TableData TableData::select_rows(std::uint64_t rows, const TextSelect& text,
                                 const ValueSelect& values) const {
  std::vector<TableColumn> columns;
  columns.reserve(columns_.size());
  for (const TableColumn& column : columns_) {
    columns.push_back(
        {column.name, column.type,
         visit_text_or_values(
             column, [&](const TextColumn& cells) -> ColumnStorage { return text(cells); },
             [&](const Column& cells) -> ColumnStorage { return values(cells); })});
  }
  return TableData(std::move(columns), rows);
}

TableData TableData::take(std::span<const std::uint64_t> rows) const {
  // All positions are checked before the first gather, so the gathers below receive only rows that
  // exist. An empty list passes and gives a table of the same columns with no rows.
  for (const std::uint64_t row : rows) {
    if (row >= rows_) {
      throw std::out_of_range("Row " + std::to_string(row) + " is out of range for a table of " +
                              std::to_string(rows_) + " rows");
    }
  }
  return select_rows(
      rows.size(), [rows](const TextColumn& text) { return take_text(text, rows); },
      [rows](const Column& values) { return take_values(values, rows); });
}

TableData TableData::filter(std::span<const bool> mask) const {
  // The mask's length is checked while it is still one bool per row; once packed into words, the
  // exact number of entries can no longer be told.
  check_filter_mask(mask.size(), rows_);
  return take_set(packed_mask(mask));
}

// Bits past the last row must be clear, because the count takes in whole words. With 3 rows and
// the bits 1011, the count is 3 although row 2 is unset, and the whole table would come back.
TableData TableData::take_set(std::span<const BitWord> kept) const {
  const std::uint64_t staying = count_set_bits(kept);
  if (staying == rows_) return *this;
  return select_rows(
      staying, [&](const TextColumn& text) { return filter_text(text, kept, staying); },
      [&](const Column& values) { return filter_values(values, kept, staying); });
}

// The inverse reading of take: places {2, 0, 1} over rows a, b, c gives b, c, a, while take with
// the same list gives c, a, b. Nothing is checked here, so the caller must pass one entry per row,
// with each target used once.
TableData TableData::place(const std::vector<std::uint64_t>& places) const {
  return select_rows(
      rows_, [&places](const TextColumn& text) { return place_text(text, places); },
      [&places](const Column& values) {
        // place_rows works on a Frame, so the column is wrapped in a frame of its own and taken
        // out again.
        return place_rows(Frame(std::vector<Column>{values}), places).column(0);
      });
}

TableData TableData::slice(std::uint64_t start, std::uint64_t stop) const {
  // `stop` is clamped first and `start` then against it, so `stop - start` cannot wrap around.
  // With 10 rows, slice(12, 20) becomes [10, 10) and slice(5, 3) becomes [3, 3), both empty.
  stop = std::min(stop, rows_);
  start = std::min(start, stop);
  if (start == 0 && stop == rows_) return *this;
  return select_rows(
      stop - start, [start, stop](const TextColumn& text) { return slice_text(text, start, stop); },
      [start, stop](const Column& values) {
        return take_range(Frame(std::vector<Column>{values}), start, stop).column(0);
      });
}

}  // namespace pelto
