// A Frame from Arrow C data: a struct schema (one child per column) and its arrays, one
// chunk or a stream of chunks, concatenated.
#pragma once

#include <vector>

#include "core/frame.h"
#include "interop/arrow_c_data.h"
#include "interop/column_import.h"

namespace pelto {

struct ArrowImportOptions {
  // Read columns of types without a lossless match (uint64 beyond int64, binary, dates,
  // timestamps, 128-bit decimals) as text instead of refusing them.
  bool as_text = false;
  // Read dates and timestamps as int64 days and microseconds of a temporal kind.
  bool temporal = false;
};

class FrameImporter {
 public:
  // Throws ArrowTypeError when the schema is not a struct or a column cannot be imported.
  FrameImporter(const ArrowSchema& schema, ArrowImportOptions options);

  // Reads one struct array of the schema; the caller keeps ownership of it.
  void append(const ArrowArray& batch);
  Frame finish();
  // Per column position, its temporal kind (with the temporal option).
  ColumnKinds temporal_kinds() const;

 private:
  std::vector<ColumnImporter> columns_;
};

// Reads the whole stream; the caller keeps ownership of it. Throws std::runtime_error with
// the producer's message when the stream fails. `kinds`, when given, receives the temporal
// kinds of the columns.
Frame import_stream(ArrowArrayStream& stream, ArrowImportOptions options,
                    ColumnKinds* kinds = nullptr);

}  // namespace pelto
