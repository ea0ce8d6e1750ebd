// Type survey and column filling over the data records of a byte region.
#include "csv/table_passes.h"

#include <stdexcept>

#include "csv/csv_errors.h"
#include "csv/field_text.h"
#include "csv/type_inference.h"
#include "csv/value_parsing.h"

namespace pelto {

FieldSlots::FieldSlots(const std::vector<std::size_t>& selection) {
  for (const std::size_t position : selection) {
    if (position >= slot_of_position_.size()) slot_of_position_.resize(position + 1, kUnselected);
    if (slot_of_position_[position] == kUnselected) {
      slot_of_position_[position] = static_cast<std::uint32_t>(positions_.size());
      positions_.push_back(position);
    }
  }
}

namespace {

// Calls on_record(RecordEnd) after on_field for every field of each non-blank record.
template <class OnField, class OnRecord>
void walk_data_records(const DataRegion& region, OnField&& on_field, OnRecord&& on_record) {
  std::size_t pos = region.start;
  while (pos < region.data.size()) {
    const RecordEnd end = walk_record(region.data, pos, region.special, on_field);
    if (end.open_quote) throw std::runtime_error(kUnterminatedQuote);
    if (!end.blank && !on_record(end)) return;
    pos = end.next;
  }
}

// Typed storage of one slot, sized for every row, with raw pointers for the hot loop.
struct SlotStorage {
  SlotStorage(DType column_type, std::uint64_t rows)
      : type(column_type), data(empty_storage(column_type)), mask(rows, true) {
    switch (type) {
      case DType::STRING:
        strings = &std::get<StringVector>(data);
        strings->resize(rows);
        break;
      case DType::INT64:
        std::get<Int64Vector>(data).resize(rows);
        ints = std::get<Int64Vector>(data).data();
        break;
      case DType::FLOAT64:
        std::get<Float64Vector>(data).resize(rows);
        doubles = std::get<Float64Vector>(data).data();
        break;
      case DType::BOOL:
        bools = &std::get<BoolVector>(data);
        bools->resize(rows);
        break;
      default:
        break;
    }
  }

  // Empty texts and failed conversions leave the row null with its placeholder.
  void store(std::uint64_t row, std::string_view text) {
    if (text.empty()) return;
    bool stored = true;
    switch (type) {
      case DType::STRING:
        (*strings)[row].assign(text);
        break;
      case DType::INT64:
        stored = parse_int64_text(text, ints[row]);
        break;
      case DType::FLOAT64:
        stored = parse_float64_text(text, doubles[row]);
        break;
      case DType::BOOL:
        (*bools)[row] = is_true_text(text);
        break;
      default:
        stored = false;
        break;
    }
    if (stored) mask[row] = false;
  }

  DType type;
  ColumnData data;
  NullMask mask;
  StringVector* strings = nullptr;
  std::int64_t* ints = nullptr;
  double* doubles = nullptr;
  BoolVector* bools = nullptr;
};

constexpr std::size_t kReleaseStep = std::size_t{64} << 20;

}  // namespace

TypeSurvey survey_types(const DataRegion& region, const FieldSlots& slots) {
  TypeSurvey survey;
  survey.slot_types.assign(slots.count(), DType::NULL_TYPE);
  std::string scratch;
  walk_data_records(
      region,
      [&](std::size_t index, const RawField& field) {
        const std::uint32_t slot = slots.slot(index);
        if (slot == FieldSlots::kUnselected) return;
        DType& type = survey.slot_types[slot];
        if (type == DType::STRING) return;  // the top of the lattice: nothing can change it
        type = promote(type, infer_field_type(field_text(field, scratch)));
      },
      [&](const RecordEnd&) {
        ++survey.rows;
        return true;
      });
  return survey;
}

std::optional<std::size_t> first_record_width(const DataRegion& region) {
  std::optional<std::size_t> width;
  std::size_t fields = 0;
  walk_data_records(
      region, [&fields](std::size_t, const RawField&) { ++fields; },
      [&](const RecordEnd&) {
        width = fields;
        return false;
      });
  return width;
}

std::vector<Column> fill_columns(const DataRegion& region, const FieldSlots& slots,
                                 const std::vector<DType>& types, std::uint64_t rows,
                                 const std::vector<std::string>& names, FileBuffer* buffer) {
  std::vector<SlotStorage> storage;
  storage.reserve(slots.count());
  for (std::size_t slot = 0; slot < slots.count(); ++slot) storage.emplace_back(types[slot], rows);

  std::string scratch;
  std::uint64_t row = 0;
  std::size_t released = region.start;
  walk_data_records(
      region,
      [&](std::size_t index, const RawField& field) {
        const std::uint32_t slot = slots.slot(index);
        if (slot != FieldSlots::kUnselected) storage[slot].store(row, field_text(field, scratch));
      },
      [&](const RecordEnd& end) {
        ++row;
        if (buffer != nullptr && end.next - released >= kReleaseStep) {
          buffer->release_before(end.next);
          released = end.next;
        }
        return true;
      });

  std::vector<Column> columns;
  columns.reserve(slots.count());
  for (std::size_t slot = 0; slot < slots.count(); ++slot) {
    SlotStorage& values = storage[slot];
    columns.emplace_back(names[slots.position(slot)], values.type, std::move(values.data),
                         std::move(values.mask));
  }
  return columns;
}

}  // namespace pelto
