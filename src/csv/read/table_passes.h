// Turns the data records of a byte region into typed columns. A quick first walk counts the
// rows, so every column's storage is sized once. The main walk folds each selected column's
// type and, while that type holds, parses its fields straight into the storage; a column
// whose earlier values no longer fit its type (one that turns into text, say) is parsed once
// more in a last walk that looks at that column only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/column.h"
#include "core/dtype.h"
#include "csv/read/data_region.h"
#include "csv/read/null_markers.h"
#include "csv/record_cursor.h"
#include "csv/record_walker.h"
#include "io/file_buffer.h"
#include "table/table_data.h"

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

 private:
  std::vector<std::uint32_t> slot_of_position_;
  std::vector<std::size_t> positions_;
};

// The number of non-blank records. Throws "Unterminated quoted CSV record" when the region
// ends inside a quoted section.
std::uint64_t count_rows(const DataRegion& region);

// The field count of the first non-blank record, or nothing when there is none.
std::optional<std::size_t> first_record_width(const DataRegion& region);
// The same for the records that `cursor` reads next (the cursor moves on).
std::optional<std::size_t> first_record_width(RecordCursor& cursor, const SpecialBytes& special);

// Values written into storage shared by several reads of one file, each filling its own rows:
// row r of a read goes to slot first_row + r of `values` (which holds them already). Text
// storage keeps its column text; a column of numbers (int64 or float64 storage) starts at that
// type, and a read whose fields change the type moves its own rows to storage of its own.
struct SharedStorage {
  ColumnData* values = nullptr;  // null: the column keeps its own storage
  std::uint64_t first_row = 0;
  std::uint64_t rows = 0;  // the read's rows, counted beforehand: any other count is a change
};

// A record of more fields than the read has columns: its row (non-blank records from the
// read's first, counted from 0) and its field count.
struct WideRecord {
  std::uint64_t row;
  std::size_t fields;
  std::size_t columns;
  bool operator==(const WideRecord&) const = default;
};
using WideRecords = std::vector<WideRecord>;

// What a read of columns may be given beyond its records.
struct ColumnReadOptions {
  // When given, pages of it that no walk needs any more are handed back to the system (the
  // regions must then be views of it).
  FileBuffer* buffer = nullptr;
  // One per slot, where given: the columns have those types (NULL_TYPE as STRING) instead of
  // the folded ones, and a field that does not fit is parsed alone in its column's type
  // (parse_field_value's rules).
  std::vector<DType> slot_types;
  // One per slot, where given: a slot whose values stay in its shared storage gives a column
  // holding only the null mask (type NULL_TYPE, no values).
  std::vector<SharedStorage> shared;
  // When given, a field equal to one of its markers is a null and takes no part in typing.
  const NullMarkers* null_markers = nullptr;
  // When given, the records of more than `max_fields` fields are noted in it, in row order.
  WideRecords* wide = nullptr;
  std::size_t max_fields = 0;
};

// One column per slot, named by `names`, over `rows` records; columns empty in every row are
// STRING. Throws std::runtime_error kFileChanged when a walk does not find exactly `rows`
// records, and before writing to shared storage when `rows` is not the count it was laid out
// for.
std::vector<Column> read_columns(const RegionWalk& walk, const FieldSlots& slots,
                                 std::uint64_t rows, const std::vector<std::string>& names,
                                 const ColumnReadOptions& options = {});
// read_columns with the package's storage: text as TextColumns over blocks each column owns,
// numbers and bools as read_columns gives them. No shared storage of text.
std::vector<TableColumn> read_table_columns(const RegionWalk& walk, const FieldSlots& slots,
                                            std::uint64_t rows,
                                            const std::vector<std::string>& names,
                                            const ColumnReadOptions& options = {});

// Each of the two as an object, for the reads written once over either.
struct FrameColumnReads {
  std::vector<Column> operator()(const RegionWalk& walk, const FieldSlots& slots,
                                 std::uint64_t rows, const std::vector<std::string>& names,
                                 const ColumnReadOptions& options) const {
    return read_columns(walk, slots, rows, names, options);
  }
};
struct TableColumnReads {
  std::vector<TableColumn> operator()(const RegionWalk& walk, const FieldSlots& slots,
                                      std::uint64_t rows, const std::vector<std::string>& names,
                                      const ColumnReadOptions& options) const {
    return read_table_columns(walk, slots, rows, names, options);
  }
};

// The types of the field positions folded over records (NULL_TYPE where only empty fields),
// the count of non-blank records and the field count of the first.
struct FieldTypes {
  std::vector<DType> types;
  std::uint64_t rows = 0;
  std::optional<std::size_t> first_width;
};

// Folds the records of `region` into `fold`, with infer_field_type's types; fields equal to
// one of `markers` (where given) count as empty. Throws "Unterminated quoted CSV record" when the
// region ends inside a quoted section.
void fold_field_types(const DataRegion& region, FieldTypes& fold,
                      const NullMarkers* markers = nullptr);

// Where a typing pass checks row widths: records of more than `max_fields` fields are noted in
// `wide` (rows counted from the fold's first record) and, with `skip`, take no part in the types,
// as they take no part in the rows read.
struct WideFold {
  WideRecords* wide = nullptr;
  std::size_t max_fields = 0;
  bool skip = false;
};
void fold_field_types(const DataRegion& region, FieldTypes& fold, const NullMarkers* markers,
                      const WideFold& check);

}  // namespace pelto
