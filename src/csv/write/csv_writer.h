// Writing a frame as CSV text that the CSV reader reads back to the same values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/temporal_kind.h"
#include "io/output_buffer.h"
#include "kernels/any_text_cells.h"
#include "table/table_data.h"

namespace pelto {

struct CsvWriteOptions {
  char delimiter = ',';
  bool header = true;
};

// Nulls are empty fields, the empty string is "" (which the reader also reads as a null),
// lines end in LF. Throws before touching any file: std::invalid_argument for a delimiter that
// is a double quote, CR or LF, or for columns of unequal length; std::logic_error for a column
// whose type and storage disagree. File errors are std::system_error carrying the errno.
// The file appears under `path` complete or not at all (see OutputFile).
void write_csv(const Frame& frame, const std::string& path, const CsvWriteOptions& options = {});

// A frame checked and captured for writing: the names copied, typed read positions into the
// column storage. Writing touches neither the frame nor its Column objects, only the value
// storage, which must stay unchanged (no appends) until the writing is done; callers that
// write without a lock hold storage views on the columns meanwhile.
class CsvWritePlan {
 public:
  // Runs every check of write_csv; throws as it does.
  CsvWritePlan(const Frame& frame, const CsvWriteOptions& options);
  // The package's table, dates and timestamps as ISO 8601 text (as format_temporal writes
  // them): the same bytes as its frame with those columns formatted. Its storage must outlive
  // the plan.
  CsvWritePlan(const TableData& table, const CsvWriteOptions& options);

  // A name ending in .gz or .zst is written compressed.
  void write_to_file(const std::string& path) const;
  // The same bytes to an open descriptor that the caller owns (a pipe, stdout); `label` names
  // it in error messages.
  void write_to_fd(int fd, const std::string& label) const;

  struct ColumnCursor {
    DType type;
    NullMask::const_iterator nulls;
    AnyTextCells text{};
    const std::int64_t* int64s = nullptr;
    std::optional<TemporalKind> temporal{};  // an int64 column written as ISO 8601 text
    const double* float64s = nullptr;
    BoolVector::const_iterator bools{};
  };

 private:
  void write_to(OutputBuffer& out) const;

  CsvWriteOptions options_;
  std::vector<std::string> names_;
  std::vector<ColumnCursor> cursors_;
  std::vector<std::shared_ptr<const NullMask>> text_nulls_;  // masks the cursors read
  std::uint64_t rows_;
};

}  // namespace pelto
