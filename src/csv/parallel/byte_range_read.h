// Reading one byte range of a CSV file, a partition of a larger read: where the data records
// start, a typing pass over a range, and a read of a range with column types decided by the
// caller (folded over every partition), so all partitions agree on their columns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/dtype.h"
#include "core/frame.h"
#include "csv/csv_config.h"
#include "csv/read/file_chunks.h"
#include "csv/read/read_rules.h"
#include "csv/read/table_passes.h"
#include "io/file_buffer.h"

namespace pelto {

struct FileHead {
  std::vector<std::string> names;  // header names; empty without a header record
  bool has_header_record;          // the header option was set and the file has a record
  std::uint64_t data_start;        // where the data records begin
  std::uint64_t size;              // the file size
};

// Header names (when `config.has_header`) and where the data records start, with the reader's
// header processing: byte-order mark, trimming, validation.
// Reads the file's first bytes into `file`'s buffer.
// Header names are settled by `rules` (repaired or not); null markers apply to the data.
FileHead read_file_head(FileBuffer& file, const CsvConfig& config, const ReadRules& rules = {});
FileHead read_file_head(const std::string& path, const CsvConfig& config,
                        const ReadRules& rules = {});

// The data records of bytes [begin, end), which must start and end on record boundaries.
struct PartitionRange {
  std::uint64_t begin;
  std::uint64_t end;
};

using PartitionTypes = FieldTypes;

// Folds the type of every field position over the records of the range; with `check`, rows
// wider than the header are noted (rows counted from the range's first) and, where they are
// skipped, left out of the types. Throws "Unterminated quoted CSV record" when the range ends
// inside a quoted section.
// Every function over a range takes the file opened once (its own reads are positioned, so
// threads may share it) or a path to open.
PartitionTypes infer_partition_types(const FileBuffer& file, const CsvConfig& config,
                                     PartitionRange range, const ReadRules& rules = {},
                                     const WideFold& check = {});
PartitionTypes infer_partition_types(const std::string& path, const CsvConfig& config,
                                     PartitionRange range, const ReadRules& rules = {},
                                     const WideFold& check = {});

// A range whose records were counted: the runs its reads walk and its non-blank records, so
// the reads that follow need no count of their own. Throws "Unterminated quoted CSV record"
// when the range ends inside a quoted section, and kFileChanged when the file no longer
// reaches its end.
struct CountedRange {
  FileChunks chunks;
  std::uint64_t rows;
};
// Records end by the module's rule, or by the walker's rules for `records`' dialect. With
// `check_utf8`, the range's bytes are checked as they are counted (FileChunks::check_utf8_from).
CountedRange count_range(const FileBuffer& file, PartitionRange range,
                         const SpecialBytes& records = SpecialBytes('"'), bool check_utf8 = false);

// Where given, the records of more than `max_fields` fields are noted in `wide` (rows counted
// from the range's first).
struct RaggedCheck {
  WideRecords* wide = nullptr;
  std::size_t max_fields = 0;
};

// One column per output: named `names[i]`, holding field `positions[i]` of each record parsed
// as `types[i]` (NULL_TYPE is read as STRING). Records short of a position give nulls.
// With `shared` (one per output, where given) the outputs whose values stay in their shared
// storage have columns holding only null masks (see read_columns).
Frame read_partition(const CountedRange& range, const CsvConfig& config,
                     const std::vector<std::string>& names,
                     const std::vector<std::size_t>& positions, const std::vector<DType>& types,
                     const std::vector<SharedStorage>& shared = {}, const ReadRules& rules = {},
                     const RaggedCheck& ragged = {});
Frame read_partition(const std::string& path, const CsvConfig& config, PartitionRange range,
                     const std::vector<std::string>& names,
                     const std::vector<std::size_t>& positions, const std::vector<DType>& types,
                     const ReadRules& rules = {});

// read_partition with every column typed by the range's own records, as a whole-file read of
// just them would type it (a column of only empty fields is text).
Frame read_partition_own_types(const CountedRange& range, const CsvConfig& config,
                               const std::vector<std::string>& names,
                               const std::vector<std::size_t>& positions,
                               const std::vector<SharedStorage>& shared = {},
                               const ReadRules& rules = {}, const RaggedCheck& ragged = {});

// read_partition (with `types`) or read_partition_own_types (without) into the package's
// columns: text as TextColumns over blocks of the range's own, which no other range shares.
// Text columns take no shared storage.
std::vector<TableColumn> read_table_partition(const CountedRange& range, const CsvConfig& config,
                                              const std::vector<std::string>& names,
                                              const std::vector<std::size_t>& positions,
                                              const std::vector<DType>* types,
                                              const std::vector<SharedStorage>& shared = {},
                                              const ReadRules& rules = {},
                                              const RaggedCheck& ragged = {});

// The columns of a read made of byte ranges each typed alone (infer_partition_types), in
// file order: the plain read's names (the header's, or col_N from the first range with
// records), its selection, and each selected column's type folded over every range. Throws
// std::runtime_error "Column not found: <name>" for a usecols name without a column.
struct RangeColumns {
  std::vector<std::string> names;
  std::vector<std::size_t> positions;
  std::vector<DType> types;
};
RangeColumns columns_of_ranges(const std::vector<std::string>& header_names,
                               const CsvConfig& config, const std::vector<PartitionTypes>& ranges);

}  // namespace pelto
