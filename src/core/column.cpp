// Column: type test, reads, appends with the conversion matrix, memory estimate.
#include "core/column.h"

#include <stdexcept>

#include "core/cell_convert.h"

namespace pelto {

Column::Column(std::string name, DType dtype)
    : name_(std::move(name)), dtype_(dtype), data_(empty_storage(dtype)) {}

Column::Column(std::string name, DType dtype, ColumnData data, NullMask null_mask)
    : name_(std::move(name)),
      dtype_(dtype),
      data_(std::move(data)),
      null_mask_(std::move(null_mask)) {
  if (data_.index() != 0 && storage_size(data_) != null_mask_.size()) {
    throw std::length_error("Column storage and null mask differ in length");
  }
}

Column::Column(const Column& other)
    : name_(other.name_), dtype_(other.dtype_), data_(other.data_), null_mask_(other.null_mask_) {}

Column& Column::operator=(const Column& other) {
  if (this != &other) {
    assert_appendable();  // replacing viewed storage would free it under the views
    *this = Column(other);
  }
  return *this;
}

bool Column::is_null(std::uint64_t i) const {
  if (i >= null_mask_.size()) throw std::out_of_range(kColumnIndexOutOfRange);
  return null_mask_[i];
}

void Column::assert_type_consistency() const {
  if (!is_type_consistent()) throw std::logic_error(kColumnTypeInconsistency);
}

CellValue Column::at(std::uint64_t i) const {
  assert_type_consistency();
  if (i >= size()) throw std::out_of_range(kColumnIndexOutOfRange);
  if (null_mask_[i]) return NoValue{};
  switch (data_.index()) {
    case 1:
      return std::get<StringVector>(data_)[i];
    case 2:
      return std::get<Int64Vector>(data_)[i];
    case 3:
      return std::get<Float64Vector>(data_)[i];
    case 4:
      return static_cast<bool>(std::get<BoolVector>(data_)[i]);
    default:
      return NoValue{};
  }
}

std::uint64_t Column::memory_usage() const {
  assert_type_consistency();
  std::uint64_t total = sizeof(Column) + name_.capacity() + null_mask_.capacity() / 8;
  switch (data_.index()) {
    case 1: {
      const auto& strings = std::get<StringVector>(data_);
      total += strings.capacity() * sizeof(std::string);
      for (const auto& text : strings) total += text.capacity();
      break;
    }
    case 2:
      total += std::get<Int64Vector>(data_).capacity() * 8;
      break;
    case 3:
      total += std::get<Float64Vector>(data_).capacity() * 8;
      break;
    case 4:
      total += std::get<BoolVector>(data_).capacity() / 8;
      break;
    default:
      break;
  }
  return total;
}

const ColumnData& Column::data() const {
  assert_type_consistency();
  return data_;
}

Column Column::clone() const {
  assert_type_consistency();
  return Column(name_, dtype_, data_, null_mask_);
}

void Column::assert_appendable() const {
  if (storage_views_ > 0) throw std::runtime_error(kColumnHasViews);
}

namespace {

// Applies `action` to the value vector, if the storage has one.
template <class Action>
void for_value_vector(ColumnData& data, Action action) {
  std::visit(
      [&action](auto& values) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(values)>, NoValue>) action(values);
      },
      data);
}

}  // namespace

void Column::push_mask_entry(bool is_null) {
  // The storage slot is already appended; undo it if the mask cannot grow, so a failed
  // append never leaves the two at different lengths.
  try {
    null_mask_.push_back(is_null);
  } catch (...) {
    for_value_vector(data_, [](auto& values) { values.pop_back(); });
    throw;
  }
}

void Column::push_null() {
  assert_type_consistency();
  assert_appendable();
  for_value_vector(data_, [](auto& values) { values.emplace_back(); });
  push_mask_entry(true);
}

void Column::push_back(const CellValue& value) {
  if (value.index() == CELL_NONE) {
    push_null();
    return;
  }
  assert_type_consistency();
  assert_appendable();
  switch (data_.index()) {
    case 1:
      std::get<StringVector>(data_).push_back(cell_to_string(value));
      break;
    case 2:
      std::get<Int64Vector>(data_).push_back(cell_to_int64(value));
      break;
    case 3:
      std::get<Float64Vector>(data_).push_back(cell_to_float64(value));
      break;
    case 4:
      std::get<BoolVector>(data_).push_back(cell_to_bool(value));
      break;
    default:
      break;
  }
  push_mask_entry(false);
}

void Column::reserve(std::size_t rows) {
  assert_appendable();
  for_value_vector(data_, [rows](auto& values) { values.reserve(rows); });
  null_mask_.reserve(rows);
}

std::span<double> Column::float64_values() {
  assert_type_consistency();
  return std::get<Float64Vector>(data_);
}

std::span<std::int64_t> Column::int64_values() {
  assert_type_consistency();
  return std::get<Int64Vector>(data_);
}

}  // namespace pelto
