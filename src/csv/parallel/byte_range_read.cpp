// Partition reads. Both passes are the whole-file reader's own (table_passes.h): the same
// field split, number scans and parsing, so a partition holds exactly the rows and values that
// reading the whole file would give for those records.
#include "csv/parallel/byte_range_read.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "csv/csv_errors.h"
#include "csv/header.h"
#include "csv/read/column_selection.h"
#include "csv/read/file_chunks.h"
#include "csv/read/table_passes.h"
#include "csv/read/type_inference.h"
#include "csv/record_cursor.h"
#include "io/file_buffer.h"

namespace pelto {

namespace {

// The range's records in runs, read in place through a mapping where the file can be mapped:
// the partition is never held in memory at once. Throws kFileChanged when the file no longer
// reaches the range's end.
FileChunks range_chunks(const FileBuffer& file, PartitionRange range, const SpecialBytes& special) {
  if (range.end < range.begin) throw std::invalid_argument("partition range ends before it begins");
  // An empty range needs no bytes (an empty file is not rereadable: it has no size to go by).
  if (range.end > range.begin && !file.rereadable()) throw std::runtime_error(kFileChanged);
  return FileChunks(file, range.begin, range.end, special);
}

// The outputs in layers of distinct positions: the first use of each position, then the
// second, and so on, so each layer is one read of its fields.
std::vector<std::vector<std::size_t>> outputs_in_layers(const std::vector<std::size_t>& positions) {
  std::vector<std::vector<std::size_t>> layers;
  std::vector<std::size_t> uses;
  for (std::size_t output = 0; output < positions.size(); ++output) {
    const std::size_t position = positions[output];
    if (position >= uses.size()) uses.resize(position + 1, 0);
    const std::size_t layer = uses[position]++;
    if (layer == layers.size()) layers.emplace_back();
    layers[layer].push_back(output);
  }
  return layers;
}

// The columns of one layer, each read with its given type by `read` (read_columns or
// read_table_columns).
template <class Output, class ReadColumns>
void read_layer(const ReadColumns& read_slots, const RegionWalk& walk, std::uint64_t rows,
                const std::vector<std::size_t>& layer, const std::vector<std::string>& names,
                const std::vector<std::size_t>& positions, const std::vector<DType>* types,
                const std::vector<SharedStorage>& shared, const NullMarkers& markers,
                WideRecords* wide, std::size_t max_fields,
                std::vector<std::optional<Output>>& columns) {
  std::vector<std::size_t> selection;
  ColumnReadOptions options;
  options.null_markers = &markers;
  options.wide = wide;
  options.max_fields = max_fields;
  std::vector<std::string> name_of_position;
  for (const std::size_t output : layer) {
    const std::size_t position = positions[output];
    selection.push_back(position);
    if (types != nullptr) options.slot_types.push_back((*types)[output]);
    if (!shared.empty()) options.shared.push_back(shared[output]);
    if (position >= name_of_position.size()) name_of_position.resize(position + 1);
    name_of_position[position] = names[output];
  }
  const FieldSlots slots(selection);  // one slot per output, in layer order
  auto read = read_slots(walk, slots, rows, name_of_position, options);
  for (std::size_t slot = 0; slot < layer.size(); ++slot)
    columns[layer[slot]] = std::move(read[slot]);
}

}  // namespace

FileHead read_file_head(const std::string& path, const CsvConfig& config, const ReadRules& rules) {
  FileBuffer file(path);
  return read_file_head(file, config, rules);
}

FileHead read_file_head(FileBuffer& buffer, const CsvConfig& config, const ReadRules& rules) {
  const std::string& path = buffer.path();
  const SpecialBytes special = rules.special(config.delimiter);
  RecordCursor cursor(buffer, special);
  FileHead head{{}, false, 0, 0};
  if (config.has_header) {
    head.names = read_header(cursor, buffer, special, config.trim_headers, rules.header_names);
    // A header record of no names cannot pass validation, so names mean a record was there.
    head.has_header_record = !head.names.empty();
  }
  head.data_start = cursor.position();
  std::error_code error;
  head.size = std::filesystem::file_size(path, error);
  if (error) throw std::runtime_error(kCannotOpenFile + path);
  // A file of only a byte-order mark has its cursor past its end.
  if (head.data_start > head.size) head.data_start = head.size;
  return head;
}

PartitionTypes infer_partition_types(const std::string& path, const CsvConfig& config,
                                     PartitionRange range, const ReadRules& rules,
                                     const WideFold& check) {
  const FileBuffer file(path);
  return infer_partition_types(file, config, range, rules, check);
}

PartitionTypes infer_partition_types(const FileBuffer& file, const CsvConfig& config,
                                     PartitionRange range, const ReadRules& rules,
                                     const WideFold& check) {
  PartitionTypes result;
  const SpecialBytes special = rules.special(config.delimiter);
  FileChunks chunks = range_chunks(file, range, special);
  chunks.count_records();
  chunks.walk(special, [&](const DataRegion& region) {
    fold_field_types(region, result, &rules.null_markers, check);
  });
  return result;
}

namespace {

// The outputs' columns with the given types, or with the range's own where there are none,
// each read by `read_slots` (read_columns or read_table_columns).
template <class Output, class ReadColumns>
std::vector<Output> read_partition_columns(const ReadColumns& read_slots, const CountedRange& range,
                                           const CsvConfig& config,
                                           const std::vector<std::string>& names,
                                           const std::vector<std::size_t>& positions,
                                           const std::vector<DType>* types,
                                           const std::vector<SharedStorage>& shared,
                                           const ReadRules& rules, const RaggedCheck& ragged) {
  if (names.size() != positions.size() || (types != nullptr && names.size() != types->size()) ||
      (!shared.empty() && names.size() != shared.size()))
    throw std::invalid_argument("names, positions and types differ in length");
  std::vector<std::optional<Output>> columns(names.size());
  const SpecialBytes special = rules.special(config.delimiter);
  const RegionWalk walk = [&](const auto& on_region) { range.chunks.walk(special, on_region); };
  WideRecords* wide = ragged.wide;  // every layer walks the same records: the first notes them
  for (const auto& layer : outputs_in_layers(positions)) {
    read_layer<Output>(read_slots, walk, range.rows, layer, names, positions, types, shared,
                       rules.null_markers, wide, ragged.max_fields, columns);
    wide = nullptr;
  }
  std::vector<Output> read;
  read.reserve(columns.size());
  for (auto& column : columns) read.push_back(std::move(*column));
  return read;
}

}  // namespace

CountedRange count_range(const FileBuffer& file, PartitionRange range,
                         const SpecialBytes& special, bool check_utf8) {
  FileChunks chunks = range_chunks(file, range, special);
  if (check_utf8) chunks.check_utf8_from(range.begin);
  const std::uint64_t rows = chunks.count_records();
  return {std::move(chunks), rows};
}

Frame read_partition(const CountedRange& range, const CsvConfig& config,
                     const std::vector<std::string>& names,
                     const std::vector<std::size_t>& positions, const std::vector<DType>& types,
                     const std::vector<SharedStorage>& shared, const ReadRules& rules,
                     const RaggedCheck& ragged) {
  return Frame(read_partition_columns<Column>(FrameColumnReads{}, range, config, names, positions,
                                              &types, shared, rules, ragged));
}

Frame read_partition(const std::string& path, const CsvConfig& config, PartitionRange range,
                     const std::vector<std::string>& names,
                     const std::vector<std::size_t>& positions, const std::vector<DType>& types,
                     const ReadRules& rules) {
  const FileBuffer file(path);
  return read_partition(count_range(file, range, rules.special(config.delimiter)), config, names,
                        positions, types, {}, rules);
}

Frame read_partition_own_types(const CountedRange& range, const CsvConfig& config,
                               const std::vector<std::string>& names,
                               const std::vector<std::size_t>& positions,
                               const std::vector<SharedStorage>& shared, const ReadRules& rules,
                               const RaggedCheck& ragged) {
  return Frame(read_partition_columns<Column>(FrameColumnReads{}, range, config, names, positions,
                                              nullptr, shared, rules, ragged));
}

std::vector<TableColumn> read_table_partition(const CountedRange& range, const CsvConfig& config,
                                              const std::vector<std::string>& names,
                                              const std::vector<std::size_t>& positions,
                                              const std::vector<DType>* types,
                                              const std::vector<SharedStorage>& shared,
                                              const ReadRules& rules, const RaggedCheck& ragged) {
  return read_partition_columns<TableColumn>(TableColumnReads{}, range, config, names, positions,
                                             types, shared, rules, ragged);
}

RangeColumns columns_of_ranges(const std::vector<std::string>& header_names,
                               const CsvConfig& config, const std::vector<PartitionTypes>& ranges) {
  std::vector<DType> folded;
  std::optional<std::size_t> first_width;
  for (const PartitionTypes& range : ranges) {
    if (range.types.size() > folded.size()) folded.resize(range.types.size(), DType::NULL_TYPE);
    for (std::size_t p = 0; p < range.types.size(); ++p)
      folded[p] = promote(folded[p], range.types[p]);
    if (!first_width) first_width = range.first_width;
  }
  ColumnSelection selection =
      select_columns(column_names(config.has_header, header_names, first_width), config.usecols);
  selection.throw_if_missing();
  std::vector<DType> types = selected_types(folded, selection.positions);
  return {std::move(selection.names), std::move(selection.positions), std::move(types)};
}

}  // namespace pelto
