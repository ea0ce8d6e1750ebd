// One named, typed, append-only column: value storage plus a bit-packed null mask.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/cell_value.h"
#include "core/column_data.h"
#include "core/dtype.h"

namespace pelto {

inline constexpr const char* kColumnIndexOutOfRange = "Column index out of range";
inline constexpr const char* kColumnTypeInconsistency =
    "Column type inconsistency: dtype does not match data variant";
inline constexpr const char* kColumnHasViews =
    "Cannot append to a column while views of its values are exported";

class Column {
 public:
  Column(std::string name, DType dtype);
  // Takes storage and mask as passed. Throws std::length_error when a value vector and the
  // mask differ in length: every reader trusts that one slot exists per row, so such a
  // column is refused here rather than reported later.
  Column(std::string name, DType dtype, ColumnData data, NullMask null_mask);

  // Copies start with no exported views: they own storage nobody else points into.
  Column(const Column& other);
  Column& operator=(const Column& other);
  Column(Column&& other) noexcept = default;
  Column& operator=(Column&& other) noexcept = default;
  ~Column() = default;

  const std::string& name() const { return name_; }
  DType dtype() const { return dtype_; }
  std::uint64_t size() const { return null_mask_.size(); }
  bool is_null(std::uint64_t i) const;

  void set_name(std::string name) { name_ = std::move(name); }
  void set_dtype(DType dtype) { dtype_ = dtype; }

  void assert_type_consistency() const;
  // The same test without the exception, for readers that decide per column.
  bool is_type_consistent() const noexcept {
    return is_valid_dtype(dtype_) && data_.index() == storage_index(dtype_);
  }

  CellValue at(std::uint64_t i) const;
  std::uint64_t memory_usage() const;
  const ColumnData& data() const;
  const NullMask& null_mask() const { return null_mask_; }
  Column clone() const;

  void push_null();
  void push_back(const CellValue& value);
  void reserve(std::size_t rows);

  // Writable access to numeric storage for zero-copy views. Run the type test; throw
  // std::bad_variant_access when the column holds another type.
  std::span<double> float64_values();
  std::span<std::int64_t> int64_values();

  // While views are registered the storage must not move, so appends are refused.
  void add_storage_view() { ++storage_views_; }
  void remove_storage_view() {
    if (storage_views_ > 0) --storage_views_;
  }
  std::size_t storage_views() const { return storage_views_; }

 private:
  void assert_appendable() const;
  void push_mask_entry(bool is_null);

  std::string name_;
  DType dtype_;
  ColumnData data_;
  NullMask null_mask_;
  std::size_t storage_views_ = 0;
};

static_assert(std::is_nothrow_move_constructible_v<Column>,
              "frames keep columns in a vector and views point into their storage");
static_assert(std::is_nothrow_move_assignable_v<Column>);

}  // namespace pelto
