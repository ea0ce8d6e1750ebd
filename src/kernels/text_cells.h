// What a text kernel reads: a column's cells by row, whatever storage holds them. A kernel is
// written once over `TextCells` and instantiated for each storage, so the module's string vectors
// and the package's view-based text columns share every rule.
#pragma once

#include <concepts>
#include <cstddef>
#include <string_view>

#include "core/column_data.h"
#include "core/fresh_storage.h"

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
      : values_(&values), nulls_(&nulls) {}
  std::size_t size() const { return values_->size(); }
  bool is_null(std::size_t row) const { return (*nulls_)[row]; }
  std::string_view text(std::size_t row) const { return (*values_)[row]; }

 private:
  const StringVector* values_;
  const NullMask* nulls_;
};

static_assert(TextCells<StringVectorCells>);

// Results into the module's storage: a string per row (empty for a null) and a null mask.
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
  StringVector& values() { return values_; }
  NullMask& nulls() { return nulls_; }

 private:
  StringVector values_;
  NullMask nulls_;
};

}  // namespace pelto
