// The two passes that turn the data records of a byte region into typed columns: the first
// counts the rows and folds the type of every selected column, the second parses each
// selected field straight into its column's storage, sized once for the known row count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/column.h"
#include "core/dtype.h"
#include "csv/file_buffer.h"
#include "csv/record_walker.h"

namespace pelto {

// Distinct selected field positions, numbered in order of first selection.
class FieldSlots {
 public:
  static constexpr std::uint32_t kUnselected = UINT32_MAX;

  explicit FieldSlots(const std::vector<std::size_t>& selection);

  std::uint32_t slot(std::size_t position) const {
    return position < slot_of_position_.size() ? slot_of_position_[position] : kUnselected;
  }
  std::size_t count() const { return positions_.size(); }
  std::size_t position(std::size_t slot) const { return positions_[slot]; }
  // Fields at or beyond this position are never selected.
  std::size_t end_position() const { return slot_of_position_.size(); }

 private:
  std::vector<std::uint32_t> slot_of_position_;
  std::vector<std::size_t> positions_;
};

// The data records of `data`, from `start` to its end.
struct DataRegion {
  std::string_view data;
  std::size_t start;
  const SpecialBytes& special;
};

struct TypeSurvey {
  std::uint64_t rows = 0;
  std::vector<DType> slot_types;  // NULL_TYPE where no field was seen
};

// Throws "Unterminated quoted CSV record" when the region ends inside a quoted section.
TypeSurvey survey_types(const DataRegion& region, const FieldSlots& slots);

// The field count of the first non-blank record, or nothing when there is none.
std::optional<std::size_t> first_record_width(const DataRegion& region);

// One column per slot, typed by `types` (NULL_TYPE must be settled by the caller) and named
// by `names`. When `buffer` is given, the pages already walked are handed back to the system
// as the pass goes, so the input and the finished columns barely overlap in memory.
std::vector<Column> fill_columns(const DataRegion& region, const FieldSlots& slots,
                                 const std::vector<DType>& types, std::uint64_t rows,
                                 const std::vector<std::string>& names, FileBuffer* buffer);

}  // namespace pelto
