// Where a column being read puts its text cells, chosen once per read: the module's strings
// (one std::string per row, for a Frame) or views over blocks the column owns (a TextColumn,
// for the package's TableData). Every pass and rule of the read is the same for both; only
// the storing of a text and the finished column differ.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/column.h"
#include "core/fresh_storage.h"
#include "table/table_data.h"
#include "table/text_column.h"

namespace pelto {

// Text as the module's StringVector, inside the column's own ColumnData or in storage shared
// with other reads of the same file (each filling its own rows).
class StringTexts {
 public:
  using Output = Column;

  // Fresh storage for `rows` texts in `data`.
  void allocate(ColumnData& data, std::uint64_t rows) {
    data = StringVector();
    strings_ = &std::get<StringVector>(data);
    strings_->reserve(rows);
    prepare_fresh_storage(strings_->data(), rows * sizeof(std::string));
    first_row_ = 0;
    shared_ = false;
  }

  // Row r goes to slot first_row + r of `strings`, which holds them already.
  void share(StringVector& strings, std::uint64_t first_row) {
    strings_ = &strings;
    first_row_ = first_row;
    shared_ = true;
  }

  // Rows arrive in order: each string is built once, in place, at its exact size.
  void store(std::uint64_t row, std::string_view text) {
    if (shared_) {
      // Built at its exact size, then moved in: the same string emplace_back makes.
      (*strings_)[first_row_ + row] = std::string(text);
    } else {
      if (strings_->size() < row) strings_->resize(row);  // empty strings for null rows
      strings_->emplace_back(text);
    }
  }

  Column take(const std::string& name, std::uint64_t rows, ColumnData&& data, NullMask&& mask) {
    if (strings_->size() < rows) strings_->resize(rows);
    return Column(name, DType::STRING, std::move(data), std::move(mask));
  }

  static Column values_column(Column column) { return column; }

 private:
  StringVector* strings_ = nullptr;
  std::uint64_t first_row_ = 0;
  bool shared_ = false;
};

// Text as views over blocks the column owns: a text of up to 12 bytes sits in its view, a
// longer one is copied into the column's current block. The read's bytes (a mapped file) are
// never pointed into, so the column outlives them.
class BlockTexts {
 public:
  using Output = TableColumn;

  // The column keeps no ColumnData of text: its cells are in the builder.
  void allocate(ColumnData& data, std::uint64_t rows) {
    data = NoValue{};
    builder_ = TextColumnBuilder();
    builder_.reserve(rows);
  }

  // Each byte range writes blocks of its own (see join_text_columns), so text storage is
  // never shared between reads.
  void share(StringVector&, std::uint64_t) {
    throw std::logic_error("a text column of blocks takes no shared storage");
  }

  void store(std::uint64_t row, std::string_view text) {
    nulls_to(row);
    builder_.append(text);
  }

  TableColumn take(const std::string& name, std::uint64_t rows, ColumnData&&, NullMask&&) {
    nulls_to(rows);
    return {name, LogicalType::STRING, builder_.finish()};
  }

  static TableColumn values_column(Column column) {
    std::string name = column.name();
    const LogicalType type = logical_type_of(column.dtype(), std::nullopt);
    return {std::move(name), type, std::move(column)};
  }

 private:
  void nulls_to(std::uint64_t row) {
    while (builder_.size() < row) builder_.append_null();
  }

  TextColumnBuilder builder_;
};

}  // namespace pelto
