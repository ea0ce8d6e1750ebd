// The package's table: named columns, each with its logical type in the schema and its
// storage. Text is a TextColumn; numbers, bools and all-null columns keep the module's
// Column, whose storage copies share. Tables are immutable: every operation returns a new
// table sharing the storage it did not change.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/bit_words.h"
#include "core/frame.h"
#include "interop/temporal_arrow.h"
#include "table/logical_type.h"
#include "table/text_column.h"

namespace pelto {

using ColumnStorage = std::variant<TextColumn, Column>;

struct TableColumn {
  std::string name;
  LogicalType type;
  ColumnStorage storage;

  std::uint64_t size() const;
};

// What visit_storage hands a visitor for each storage.
template <class Vector>
struct ValueStorage {
  const Vector& values;
  const NullMask& nulls;
};
struct NullStorage {
  std::uint64_t size;
};

// Calls on_text with a text column's TextColumn, else on_values with the module Column
// that holds its numbers, bools or nulls: for code that hands value columns whole to the
// module's functions. Both must return the same type.
template <class OnText, class OnValues>
decltype(auto) visit_text_or_values(const TableColumn& column, OnText&& on_text,
                                    OnValues&& on_values) {
  if (const auto* text = std::get_if<TextColumn>(&column.storage)) return on_text(*text);
  return on_values(std::get<Column>(column.storage));
}

// Calls visitor with the column's typed storage: const TextColumn&, ValueStorage of
// Int64Vector, Float64Vector or BoolVector, or NullStorage. With visit_text_or_values, the
// one switch over storage kinds; code that needs the storage's type goes through them.
template <class Visitor>
decltype(auto) visit_storage(const TableColumn& column, Visitor&& visitor) {
  return visit_text_or_values(column, visitor, [&](const Column& values) -> decltype(auto) {
    switch (storage_type_of(column.type)) {
      case DType::INT64:
        return visitor(
            ValueStorage<Int64Vector>{std::get<Int64Vector>(values.data()), values.null_mask()});
      case DType::FLOAT64:
        return visitor(ValueStorage<Float64Vector>{std::get<Float64Vector>(values.data()),
                                                   values.null_mask()});
      case DType::BOOL:
        return visitor(
            ValueStorage<BoolVector>{std::get<BoolVector>(values.data()), values.null_mask()});
      default:
        return visitor(NullStorage{values.size()});
    }
  });
}

// A STRING column's cells as a TextColumn. Text entering a table is checked here, once:
// std::invalid_argument naming the column and row for text that is not valid UTF-8.
TextColumn text_column_of(const Column& column);

class TableData {
 public:
  TableData() = default;
  // Throws std::invalid_argument when the columns differ in length or a column's storage
  // does not hold its logical type.
  TableData(std::vector<TableColumn> columns, std::uint64_t rows);

  // The frame's columns; an int64 column whose position has a kind in `kinds` gets that
  // temporal type. Text must be valid UTF-8 (std::invalid_argument naming column and row),
  // columns must pass their type test and hold the same number of rows.
  static TableData from_frame(const Frame& frame, const ColumnKinds& kinds = {});
  // Temporal columns come out as their int64 storage; temporal_kinds() gives their kinds.
  Frame to_frame() const;
  // Column i as the module's Column: numbers share their storage, text is copied.
  Column frame_column(std::uint64_t i) const;
  ColumnKinds temporal_kinds() const;

  std::uint64_t num_rows() const { return rows_; }
  std::uint64_t num_cols() const { return columns_.size(); }
  const std::vector<TableColumn>& columns() const { return columns_; }
  const TableColumn& column(std::uint64_t i) const { return columns_.at(i); }
  std::vector<std::string> column_names() const;
  std::uint64_t memory_usage() const;

  // The listed rows, in list order (repeats allowed); std::out_of_range naming the first row
  // past the end.
  TableData take(std::span<const std::uint64_t> rows) const;
  // The rows whose mask entry is true; one entry per row.
  TableData filter(std::span<const bool> mask) const;
  // The rows whose bit is set, one bit per row (least significant first); the table itself
  // when every row's is.
  TableData take_set(std::span<const BitWord> kept) const;
  // Row r moved to places[r]; `places` is a permutation of the rows (a counting sort's
  // result), written in row order.
  TableData place(const std::vector<std::uint64_t>& places) const;
  // Rows [start, stop), both clamped to the row count.
  TableData slice(std::uint64_t start, std::uint64_t stop) const;
  TableData head(std::uint64_t rows) const { return slice(0, rows); }

 private:
  // Runs a row selection: `text` on every text column, `values` once on a frame of the other
  // columns (the module's gathers), and puts the results back in column order.
  template <class TextSelect, class ValueSelect>
  TableData select_rows(std::uint64_t rows, const TextSelect& text,
                        const ValueSelect& values) const;

  std::vector<TableColumn> columns_;
  std::uint64_t rows_ = 0;
};

}  // namespace pelto
