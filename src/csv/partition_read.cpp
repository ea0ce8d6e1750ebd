// Partition reads. Both passes are the whole-file reader's own (table_passes.h): the same
// field split, number scans and parsing, so a partition holds exactly the rows and values that
// reading the whole file would give for those records.
#include "csv/partition_read.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "csv/csv_errors.h"
#include "csv/file_buffer.h"
#include "csv/header.h"
#include "csv/record_cursor.h"
#include "csv/table_passes.h"

namespace pelto {

namespace {

// Calls read(bytes) with the bytes of the range: in place where the file can be mapped, read
// into memory otherwise. A range the file no longer holds in full means it changed since its
// boundaries were found.
template <class Read>
void read_range(const std::string& path, PartitionRange range, Read&& read) {
  if (range.end < range.begin) throw std::invalid_argument("partition range ends before it begins");
  const FileBuffer file(path);
  const std::size_t size = range.end - range.begin;
  const auto mapping = size == 0 ? nullptr : file.map();
  if (mapping) {
    if (range.end > mapping->bytes().size()) throw std::runtime_error(kFileChanged);
    mapping->prepare(range.begin, range.end);
    mapping->read_checked([&] { read(mapping->bytes().substr(range.begin, size)); });
    return;
  }
  std::string bytes(size, '\0');
  if (file.read_at(range.begin, bytes.data(), bytes.size()) != bytes.size())
    throw std::runtime_error(kFileChanged);
  read(std::string_view(bytes));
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

// The columns of one layer, each read with its given type.
void read_layer(const DataRegion& region, std::uint64_t rows, const std::vector<std::size_t>& layer,
                const std::vector<std::string>& names, const std::vector<std::size_t>& positions,
                const std::vector<DType>& types, std::vector<std::optional<Column>>& columns) {
  std::vector<std::size_t> selection;
  std::vector<DType> slot_types;
  std::vector<std::string> name_of_position;
  for (const std::size_t output : layer) {
    const std::size_t position = positions[output];
    selection.push_back(position);
    slot_types.push_back(types[output]);
    if (position >= name_of_position.size()) name_of_position.resize(position + 1);
    name_of_position[position] = names[output];
  }
  const FieldSlots slots(selection);  // one slot per output, in layer order
  auto read = read_columns([&region](const auto& on_region) { on_region(region); }, slots, rows,
                           name_of_position, nullptr, slot_types);
  for (std::size_t slot = 0; slot < layer.size(); ++slot)
    columns[layer[slot]] = std::move(read[slot]);
}

}  // namespace

FileHead read_file_head(const std::string& path, const CsvConfig& config) {
  FileBuffer buffer(path);
  RecordCursor cursor(buffer);
  FileHead head{{}, false, 0, 0};
  if (config.has_header) {
    head.names = read_header(cursor, buffer, config.delimiter, config.trim_headers);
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
                                     PartitionRange range) {
  PartitionTypes result;
  const SpecialBytes special(config.delimiter);
  read_range(path, range, [&](std::string_view bytes) {
    fold_field_types(DataRegion{bytes, 0, special}, result);
  });
  return result;
}

Frame read_partition(const std::string& path, const CsvConfig& config, PartitionRange range,
                     const std::vector<std::string>& names,
                     const std::vector<std::size_t>& positions, const std::vector<DType>& types) {
  if (names.size() != positions.size() || names.size() != types.size())
    throw std::invalid_argument("names, positions and types differ in length");

  std::vector<std::optional<Column>> columns(names.size());
  const SpecialBytes special(config.delimiter);
  read_range(path, range, [&](std::string_view bytes) {
    const DataRegion region{bytes, 0, special};
    const std::uint64_t rows = count_rows(region);
    for (const auto& layer : outputs_in_layers(positions))
      read_layer(region, rows, layer, names, positions, types, columns);
  });

  std::vector<Column> frame_columns;
  frame_columns.reserve(columns.size());
  for (auto& column : columns) frame_columns.push_back(std::move(*column));
  return Frame(std::move(frame_columns));
}

}  // namespace pelto
