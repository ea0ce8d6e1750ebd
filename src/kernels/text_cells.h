// What a text kernel reads: a column's cells by row, whatever storage holds them. A kernel is
// written once over `TextCells` and instantiated for each storage, so the module's string vectors
// and the package's view-based text columns share every rule.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <string_view>

#include "core/column_data.h"
#include "core/fresh_storage.h"
#include "table/text_column.h"
#include "text/ascii_text.h"

namespace pelto {

template <class Cells>
concept TextCells = requires(const Cells& cells, std::size_t row) {
  { cells.size() } -> std::convertible_to<std::size_t>;
  { cells.is_null(row) } -> std::convertible_to<bool>;
  { cells.text(row) } -> std::convertible_to<std::string_view>;
};

// The module's storage: one std::string per row beside a null mask (true marks a null).
class StringVectorCells {
 public:
  StringVectorCells(const StringVector& values, const NullMask& nulls)
      : values_(values.data()), size_(values.size()), nulls_(&nulls) {}
  std::size_t size() const { return size_; }
  bool is_null(std::size_t row) const { return (*nulls_)[row]; }
  std::string_view text(std::size_t row) const { return values_[row]; }

 private:
  // The strings themselves rather than their vector: a loop that calls out per row (a search,
  // a hash) need not reload the vector's data pointer.
  const std::string* values_;
  std::size_t size_;
  const NullMask* nulls_;
};

static_assert(TextCells<StringVectorCells>);

// The package's storage. Its text was checked to be UTF-8 where it entered the table, and a
// text of up to 12 bytes is a view's inline bytes, zero-padded to 12.
class TextColumnCells {
 public:
  static constexpr bool kCheckedUtf8 = true;
  static constexpr bool kPadsShortTexts = true;

  explicit TextColumnCells(const TextColumn& column) : column_(&column) {}
  std::size_t size() const { return column_->size(); }
  bool is_null(std::size_t row) const { return column_->is_null(row); }
  std::string_view text(std::size_t row) const { return column_->text(row); }
  const TextColumn& column() const { return *column_; }

 private:
  const TextColumn* column_;
};

static_assert(TextCells<TextColumnCells>);

// The cells' texts indexed by row, for code written over anything with operator[] (hashing,
// extremes); a null row reads as whatever its slot holds.
template <TextCells Cells>
struct TextsByRow {
  const Cells& cells;
  std::string_view operator[](std::size_t row) const { return cells.text(row); }
};
// Spelled out: aggregate deduction is C++20 that not every compiler of the project has.
template <class Cells>
TextsByRow(const Cells&) -> TextsByRow<Cells>;

// Whether a text of up to 12 bytes may be read as 12 bytes, zero-padded.
template <class Cells>
constexpr bool pads_short_texts() {
  if constexpr (requires { Cells::kPadsShortTexts; }) {
    return Cells::kPadsShortTexts;
  } else {
    return false;
  }
}

// Whether the cells' text is known to be UTF-8, so kernels need not check it.
template <class Cells>
constexpr bool holds_checked_utf8() {
  if constexpr (requires { Cells::kCheckedUtf8; }) {
    return Cells::kCheckedUtf8;
  } else {
    return false;
  }
}

// A sink's append_written(size, write) gives write at least max(size, kWriteRoom) bytes, so
// a short text may be written as whole words.
inline constexpr std::size_t kWriteRoom = 12;

// Results into the module's storage: a string per row (empty for a null) and a null mask.
// A cell kept, or a part of one, is copied like any text.
class StringVectorSink {
 public:
  explicit StringVectorSink(std::size_t rows) {
    values_.reserve(rows);
    prepare_fresh_storage(values_.data(), rows * sizeof(std::string));
    nulls_.reserve(rows);
  }
  void append(std::string_view text) {
    values_.emplace_back(text);
    nulls_.push_back(false);
  }
  // An empty text appended, for the caller to fill.
  std::string& append_string() {
    nulls_.push_back(false);
    return values_.emplace_back();
  }
  void append_null() {
    values_.emplace_back();
    nulls_.push_back(true);
  }
  // A text of `size` bytes that write(to) writes (see kWriteRoom).
  template <class Write>
  void append_written(std::size_t size, const Write& write) {
    std::string& text = append_string();
    text.resize(std::max<std::size_t>(size, kWriteRoom));
    write(text.data());
    text.resize(size);
  }
  void append_same(std::size_t, std::string_view text) { append(text); }
  void append_part(std::size_t, std::string_view part) { append(part); }
  StringVector& values() { return values_; }
  NullMask& nulls() { return nulls_; }

 private:
  StringVector values_;
  NullMask nulls_;
};

// Results into a TextColumn: texts of up to 12 bytes inline, longer ones into blocks that never
// move; a cell of the source kept as it is, or a part of it (a strip, a group, a split part),
// by a view of the source's bytes, none copied.
class TextColumnSink {
 public:
  // `source` must outlive the sink. With `same_nulls`, the kernel writes row for row and a
  // null exactly at the source's nulls (see TextColumnBuilder).
  explicit TextColumnSink(const TextColumn& source, bool same_nulls = false)
      : builder_(source, same_nulls) {
    builder_.reserve(source.size());
  }
  // For a kernel that writes most texts anew at about their length: one block for as many
  // bytes as the source's, and the few texts kept copied there too (see TextColumnBuilder).
  void write_own_bytes(const TextColumn& source) {
    builder_.copy_source_texts();
    builder_.reserve_bytes(source.block_bytes() + source.block_bytes() / 16);
  }
  void append(std::string_view text) { builder_.append(text); }
  void append_null() { builder_.append_null(); }
  template <class Write>
  void append_written(std::size_t size, const Write& write) {
    builder_.append_written(size, write);
  }
  bool keeps_source_nulls() const { return builder_.keeps_source_nulls(); }
  // A text of `length` (up to 12) bytes, zero-padded to the 12 in `words`.
  void append_inline(std::int32_t length, TwelveBytes words) {
    builder_.append_written(static_cast<std::size_t>(length),
                            [words](char* to) { store_twelve(to, words); });
  }
  // Views of texts of up to 12 bytes, inline, as the next rows (see TextColumnBuilder).
  void append_views(const TextView* views, std::size_t count) {
    builder_.append_views(views, count);
  }
  // Room for a text of up to `bytes` bytes, then appended at its size (see TextColumnBuilder).
  char* room(std::size_t bytes) { return builder_.room(static_cast<std::int64_t>(bytes)); }
  void append_room(std::size_t size) { builder_.append_room(size); }
  // `text` is the source's cell `row`.
  void append_same(std::size_t row, std::string_view) { builder_.append_source(row); }
  // `part` lies within the source's cell `row`.
  void append_part(std::size_t row, std::string_view part) {
    builder_.append_source_part(row, part);
  }
  TextColumn finish() { return builder_.finish(); }

 private:
  TextColumnBuilder builder_;
};

}  // namespace pelto
