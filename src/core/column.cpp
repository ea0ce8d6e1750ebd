// Column: type test, reads, appends with the conversion matrix, memory estimate, and the
// copy-on-write of shared storage.
#include "core/column.h"

#include <array>
#include <atomic>
#include <stdexcept>
#include <utility>

#include "core/cell_convert.h"
#include "core/overloaded.h"

namespace pelto {

namespace {

inline constexpr const char* kStorageMaskLength = "Column storage and null mask differ in length";

// One empty storage per alternative and one empty mask, shared by every empty column: a new
// column allocates nothing until its first append, and a moved-from column stays usable.
// Their count never drops to one, so an append always gives the column parts of its own.
const std::shared_ptr<ColumnData>& empty_data(DType type) {
  static const std::array<std::shared_ptr<ColumnData>, 5> empties = {
      std::make_shared<ColumnData>(NoValue{}), std::make_shared<ColumnData>(StringVector{}),
      std::make_shared<ColumnData>(Int64Vector{}), std::make_shared<ColumnData>(Float64Vector{}),
      std::make_shared<ColumnData>(BoolVector{})};
  return empties[storage_index(type)];
}

const std::shared_ptr<NullMask>& empty_mask() {
  static const auto mask = std::make_shared<NullMask>();
  return mask;
}

void check_lengths(const ColumnData& data, const NullMask& mask) {
  if (!std::holds_alternative<NoValue>(data) && storage_size(data) != mask.size()) {
    throw std::length_error(kStorageMaskLength);
  }
}

// A part to change in place: copied first when anything else references it. A holder on
// another thread may have just released it; the fence orders that holder's reads before the
// writes that follow.
template <class Part>
Part& owned(std::shared_ptr<Part>& part) {
  if (part.use_count() > 1) {
    part = std::make_shared<Part>(*part);
  } else {
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  return *part;
}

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

Column::Column(std::string name, DType dtype)
    : name_(std::move(name)), dtype_(dtype), data_(empty_data(dtype)), mask_(empty_mask()) {}

Column::Column(std::string name, DType dtype, ColumnData data, NullMask null_mask)
    : name_(std::move(name)),
      dtype_(dtype),
      data_(std::make_shared<ColumnData>(std::move(data))),
      mask_(std::make_shared<NullMask>(std::move(null_mask))),
      placeholder_nulls_(false) {
  check_lengths(*data_, *mask_);
  empty_data(dtype);  // set up the shared empties now, not inside a noexcept move
  empty_mask();
}

Column::Column(const Column& other)
    : name_(other.name_),
      dtype_(other.dtype_),
      data_(other.storage_views_ > 0 ? std::make_shared<ColumnData>(*other.data_) : other.data_),
      mask_(other.mask_),
      placeholder_nulls_(other.placeholder_nulls_) {}

Column& Column::operator=(const Column& other) {
  if (this != &other) {
    assert_appendable();  // replacing viewed storage would free it under the views
    *this = Column(other);
  }
  return *this;
}

Column::Column(Column&& other) noexcept
    : name_(std::move(other.name_)),
      dtype_(other.dtype_),
      data_(std::exchange(other.data_, empty_data(other.dtype_))),
      mask_(std::exchange(other.mask_, empty_mask())),
      storage_views_(std::exchange(other.storage_views_, 0)),
      placeholder_nulls_(std::exchange(other.placeholder_nulls_, true)) {}

Column& Column::operator=(Column&& other) noexcept {
  if (this != &other) {
    name_ = std::move(other.name_);
    dtype_ = other.dtype_;
    data_ = std::exchange(other.data_, empty_data(other.dtype_));
    mask_ = std::exchange(other.mask_, empty_mask());
    storage_views_ = std::exchange(other.storage_views_, 0);
    placeholder_nulls_ = std::exchange(other.placeholder_nulls_, true);
  }
  return *this;
}

bool Column::is_null(std::uint64_t i) const {
  if (i >= mask_->size()) throw std::out_of_range(kColumnIndexOutOfRange);
  return (*mask_)[i];
}

void Column::assert_type_consistency() const {
  if (!is_type_consistent()) throw std::logic_error(kColumnTypeInconsistency);
}

bool Column::holds_rows(std::uint64_t rows) const {
  return size() == rows &&
         (std::holds_alternative<NoValue>(*data_) || storage_size(*data_) == rows);
}

CellValue Column::at(std::uint64_t i) const {
  assert_type_consistency();
  if (i >= size()) throw std::out_of_range(kColumnIndexOutOfRange);
  if ((*mask_)[i]) return NoValue{};
  return std::visit(Overloaded{
                        [](const NoValue&) -> CellValue { return NoValue{}; },
                        [i](const BoolVector& values) -> CellValue { return bool{values[i]}; },
                        [i](const auto& values) -> CellValue { return values[i]; },
                    },
                    *data_);
}

// Shared parts count in every column that holds them.
std::uint64_t Column::memory_usage() const {
  assert_type_consistency();
  const ColumnData& data = *data_;
  std::uint64_t total = sizeof(Column) + name_.capacity() + mask_->capacity() / 8;
  total += std::visit(Overloaded{
                          [](const NoValue&) { return std::uint64_t{0}; },
                          [](const StringVector& strings) {
                            std::uint64_t bytes = strings.capacity() * sizeof(std::string);
                            for (const auto& text : strings) bytes += text.capacity();
                            return bytes;
                          },
                          [](const BoolVector& bits) { return std::uint64_t{bits.capacity() / 8}; },
                          [](const auto& numbers) { return std::uint64_t{numbers.capacity() * 8}; },
                      },
                      data);
  return total;
}

const ColumnData& Column::data() const {
  assert_type_consistency();
  return *data_;
}

Column Column::clone() const {
  assert_type_consistency();
  return Column(*this);
}

Column Column::with_values(DType dtype, ColumnData data) const {
  check_lengths(data, *mask_);
  Column result(name_, dtype);
  result.data_ = std::make_shared<ColumnData>(std::move(data));
  result.mask_ = mask_;
  result.placeholder_nulls_ = false;
  return result;
}

bool Column::null_slots_hold_placeholders() const {
  if (storage_views_ > 0) return false;
  if (!placeholder_nulls_) placeholder_nulls_ = null_slots_are_placeholders(*data_, *mask_);
  return placeholder_nulls_;
}

Column::Parts Column::take_parts() {
  assert_type_consistency();
  assert_appendable();  // a view points into the storage, which must then stay here
  Parts parts{std::move(own_data()), std::move(own_mask())};
  data_ = empty_data(dtype_);
  mask_ = empty_mask();
  placeholder_nulls_ = true;
  return parts;
}

ColumnData& Column::own_data() {
  return owned(data_);
}

NullMask& Column::own_mask() {
  return owned(mask_);
}

void Column::assert_appendable() const {
  if (storage_views_ > 0) throw std::runtime_error(kColumnHasViews);
}

void Column::push_mask_entry(bool is_null) {
  // The storage slot is already appended; undo it if the mask cannot grow, so a failed
  // append never leaves the two at different lengths.
  try {
    own_mask().push_back(is_null);
  } catch (...) {
    for_value_vector(*data_, [](auto& values) { values.pop_back(); });
    throw;
  }
}

void Column::push_null() {
  assert_type_consistency();
  assert_appendable();
  for_value_vector(own_data(), [](auto& values) { values.emplace_back(); });
  push_mask_entry(true);
}

void Column::push_back(const CellValue& value) {
  if (value.index() == CELL_NONE) {
    push_null();
    return;
  }
  assert_type_consistency();
  assert_appendable();
  ColumnData& data = own_data();
  std::visit(Overloaded{
                 [](NoValue&) {},
                 [&value](StringVector& texts) { texts.push_back(cell_to_string(value)); },
                 [&value](Int64Vector& numbers) { numbers.push_back(cell_to_int64(value)); },
                 [&value](Float64Vector& numbers) { numbers.push_back(cell_to_float64(value)); },
                 [&value](BoolVector& bits) { bits.push_back(cell_to_bool(value)); },
             },
             data);
  push_mask_entry(false);
}

void Column::reserve(std::size_t rows) {
  assert_appendable();
  for_value_vector(own_data(), [rows](auto& values) { values.reserve(rows); });
  own_mask().reserve(rows);
}

std::span<double> Column::float64_values() {
  assert_type_consistency();
  static_cast<void>(std::get<Float64Vector>(*data_));  // the type error before any copy
  placeholder_nulls_ = false;                          // the caller may write any slot
  return std::get<Float64Vector>(own_data());
}

std::span<std::int64_t> Column::int64_values() {
  assert_type_consistency();
  static_cast<void>(std::get<Int64Vector>(*data_));
  placeholder_nulls_ = false;
  return std::get<Int64Vector>(own_data());
}

void Column::add_storage_view() {
  own_data();
  ++storage_views_;
}

}  // namespace pelto
