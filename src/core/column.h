// One named, typed, append-only column: value storage plus a bit-packed null mask. Storage
// and mask are shared between copies until one of them changes (copy-on-write), so copying a
// column costs O(1) while every copy behaves as an independent column.
#pragma once

#include <cstdint>
#include <memory>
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
  // Takes storage and mask as passed (moved in, never copied). Throws std::length_error when
  // a value vector and the mask differ in length: every reader trusts that one slot exists
  // per row, so such a column is refused here rather than reported later.
  Column(std::string name, DType dtype, ColumnData data, NullMask null_mask);

  // Copies share storage and mask and start with no exported views. Storage with views is
  // written through them, so a copy of such a column gets storage of its own.
  Column(const Column& other);
  Column& operator=(const Column& other);
  // A moved-from column is an empty column of its type.
  Column(Column&& other) noexcept;
  Column& operator=(Column&& other) noexcept;
  ~Column() = default;

  const std::string& name() const { return name_; }
  DType dtype() const { return dtype_; }
  std::uint64_t size() const { return mask_->size(); }
  bool is_null(std::uint64_t i) const;

  void set_name(std::string name) { name_ = std::move(name); }
  void set_dtype(DType dtype) { dtype_ = dtype; }

  void assert_type_consistency() const;
  // The same test without the exception, for readers that decide per column.
  bool is_type_consistent() const noexcept {
    return is_valid_dtype(dtype_) && data_->index() == storage_index(dtype_);
  }

  // Whether the column holds exactly `rows` rows, with as many values as mask bits (a
  // NULL_TYPE column holds no values): what writers and exports, which walk every column of a
  // frame row by row, ask of each column before they read it.
  bool holds_rows(std::uint64_t rows) const;

  CellValue at(std::uint64_t i) const;
  std::uint64_t memory_usage() const;
  const ColumnData& data() const;
  const NullMask& null_mask() const { return *mask_; }
  Column clone() const;

  // A column of the same name and null mask (shared) over new storage of type `dtype`; the
  // storage must hold one slot per row. For transforms that rewrite values, not nulls.
  Column with_values(DType dtype, ColumnData data) const;

  // Whether every null row's storage slot holds its type's placeholder, as appending a null
  // stores it; a transform that would write those placeholders may then keep the storage.
  // Always false while views are registered: they may write any slot at any time.
  bool null_slots_hold_placeholders() const;

  void push_null();
  void push_back(const CellValue& value);
  void reserve(std::size_t rows);

  // Writable access to numeric storage for zero-copy views: the column first gets storage of
  // its own, so writes reach no other column. Run the type test; throw
  // std::bad_variant_access when the column holds another type.
  std::span<double> float64_values();
  std::span<std::int64_t> int64_values();

  // Hands storage and mask over, leaving an empty column of the type: moved out where this
  // column holds the only reference, copied where another column shares them. For joining
  // freshly read pieces without copying their values. Throws while views are registered.
  struct Parts {
    ColumnData data;
    NullMask mask;
  };
  Parts take_parts();

  // While views are registered the storage must not move, so appends are refused; and it is
  // never shared, so registering a view first gives the column storage of its own.
  void add_storage_view();
  void remove_storage_view() {
    if (storage_views_ > 0) --storage_views_;
  }
  std::size_t storage_views() const { return storage_views_; }

 private:
  // Shared parts are immutable: every change goes through these, which first copy a part
  // that another column (or a holder on any thread) also references.
  ColumnData& own_data();
  NullMask& own_mask();

  void assert_appendable() const;
  void push_mask_entry(bool is_null);

  std::string name_;
  DType dtype_;
  std::shared_ptr<ColumnData> data_;  // never null
  std::shared_ptr<NullMask> mask_;    // never null
  std::size_t storage_views_ = 0;
  // Known to hold placeholders in every null slot; false means "not known".
  mutable bool placeholder_nulls_ = true;
};

static_assert(std::is_nothrow_move_constructible_v<Column>,
              "frames keep columns in a vector and views point into their storage");
static_assert(std::is_nothrow_move_assignable_v<Column>);

}  // namespace pelto
