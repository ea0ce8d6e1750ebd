// A TableData from Arrow C data: a struct schema and its arrays, one array or a stream of
// them. Text is adopted in place (see text_column_import.h); other columns are read by the
// frame's column importer, with dates and timestamps as their logical types.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "interop/arrow_c_data.h"
#include "interop/column_import.h"
#include "table/table_data.h"

namespace pelto {

class TableImporter {
 public:
  // Throws ArrowTypeError when the schema is not a struct or a column cannot be imported.
  // `as_text` reads types without a lossless match as text, as the frame import does.
  TableImporter(const ArrowSchema& schema, bool as_text);

  // Takes the batch over (its release is left null): text columns keep its buffers.
  void append(ArrowArray& batch);
  TableData finish();

 private:
  struct Entry {
    std::string name;
    ArrowType type;
    std::optional<ColumnImporter> values;  // columns that are not adopted
    std::vector<TextColumn> pieces;        // adopted text, one piece per batch
  };
  std::vector<Entry> columns_;
  std::uint64_t rows_ = 0;
};

// Reads the whole stream; the caller keeps ownership of the stream itself. Throws
// std::runtime_error with the producer's message when the stream fails.
TableData import_table_stream(ArrowArrayStream& stream, bool as_text);

}  // namespace pelto
