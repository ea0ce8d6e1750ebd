// One column of an Arrow stream read into a Column, chunk after chunk.
#pragma once

#include <string>
#include <vector>

#include "core/column.h"
#include "interop/arrow_bitmap.h"
#include "interop/arrow_c_data.h"
#include "interop/arrow_type.h"
#include "interop/temporal_arrow.h"

namespace pelto {

// The rows of one chunk of a column: `length` rows from `offset` (the child's own offset plus
// its parent's), and the parent's validity, which also makes rows null.
struct ArraySlice {
  const ArrowArray* array = nullptr;
  std::int64_t offset = 0;
  std::int64_t length = 0;
  const std::uint8_t* parent_validity = nullptr;
  std::int64_t parent_offset = 0;
};

class ColumnImporter {
 public:
  // Throws ArrowTypeError naming the column when its type has no lossless match (unless
  // `as_text`, for the types that have a text form). With `temporal`, dates and timestamps
  // are read as int64 days and microseconds of a temporal kind instead.
  ColumnImporter(std::string name, const ArrowSchema& schema, bool as_text, bool temporal = false);

  // The kind of a date or timestamp column read with `temporal`.
  std::optional<TemporalKind> temporal_kind() const { return temporal_kind_; }

  void append(const ArraySlice& slice);
  Column finish();

 private:
  void append_values(const ArraySlice& slice, const std::vector<BitWord>& nulls);
  void append_text(const ArraySlice& slice, const std::vector<BitWord>& nulls);
  void append_decoded(const ArraySlice& slice, std::vector<BitWord>& nulls);
  bool uint64_fits(const ArraySlice& slice, const std::vector<BitWord>& nulls) const;
  void switch_to_text();
  [[noreturn]] void refuse(const std::string& reason) const;

  std::string name_;
  ArrowType arrow_type_;
  DType dtype_;
  bool as_text_;
  bool temporal_ = false;
  std::optional<TemporalKind> temporal_kind_;
  const ArrowSchema* dictionary_ = nullptr;  // the value type of a dictionary-encoded column

  StringVector strings_;
  Int64Vector ints_;
  Float64Vector floats_;
  BitAppender bools_;
  BitAppender nulls_;
};

}  // namespace pelto
