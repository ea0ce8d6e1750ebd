// Partition reads. The record and field rules are the reader's own: records are cut and
// fields split by walk_record (record_walker.h), field texts come from field_text.h, and
// types and values from the typing functions the whole-file read uses, so a partition holds
// exactly the rows and values that reading the whole file would give for those records.
#include "csv/partition_read.h"

#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "csv/csv_errors.h"
#include "csv/field_text.h"
#include "csv/file_buffer.h"
#include "csv/header.h"
#include "csv/record_cursor.h"
#include "csv/record_walker.h"
#include "csv/type_inference.h"
#include "csv/value_parsing.h"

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

// Calls on_field(index, text) for every field of every non-blank record of `bytes`, then
// on_record_end(field_count) after each such record.
template <class OnField, class OnRecordEnd>
void walk_partition(std::string_view bytes, char delimiter, OnField&& on_field,
                    OnRecordEnd&& on_record_end) {
  const SpecialBytes special(delimiter);
  std::string scratch;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t fields = 0;
    const RecordEnd end =
        walk_record(bytes, pos, special, [&](std::size_t index, const RawField& field) {
          on_field(index, field_text(field, scratch));
          fields = index + 1;
        });
    if (end.open_quote) throw std::runtime_error(kUnterminatedQuote);
    if (!end.blank) on_record_end(fields);
    pos = end.next;
  }
}

// Typed storage of one output column, filled record by record.
class ColumnBuilder {
 public:
  explicit ColumnBuilder(DType type) : type_(type == DType::NULL_TYPE ? DType::STRING : type) {
    data_ = empty_storage(type_);
  }

  void push(std::string_view text) {
    bool valid = !text.empty();
    switch (type_) {
      case DType::STRING:
        std::get<StringVector>(data_).emplace_back(valid ? text : std::string_view{});
        break;
      case DType::INT64: {
        std::int64_t value = 0;
        valid = valid && parse_int64_text(text, value);
        std::get<Int64Vector>(data_).push_back(valid ? value : 0);
        break;
      }
      case DType::FLOAT64: {
        double value = 0.0;
        valid = valid && parse_float64_text(text, value);
        std::get<Float64Vector>(data_).push_back(valid ? value : 0.0);
        break;
      }
      default:
        std::get<BoolVector>(data_).push_back(valid && is_true_text(text));
        break;
    }
    nulls_.push_back(!valid);
  }

  void push_null() { push({}); }
  std::size_t size() const { return nulls_.size(); }

  Column finish(std::string name) {
    return Column(std::move(name), type_, std::move(data_), std::move(nulls_));
  }

 private:
  DType type_;
  ColumnData data_;
  NullMask nulls_;
};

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
  PartitionTypes result{{}, 0, std::nullopt};
  auto& types = result.types;
  read_range(path, range, [&](std::string_view bytes) {
    walk_partition(
        bytes, config.delimiter,
        [&types](std::size_t index, std::string_view text) {
          if (index >= types.size()) types.resize(index + 1, DType::NULL_TYPE);
          // Text is the top of the lattice: nothing changes a column that reached it.
          if (types[index] != DType::STRING)
            types[index] = promote(types[index], infer_field_type(text));
        },
        [&result](std::size_t fields) {
          if (!result.first_width) result.first_width = fields;
          ++result.rows;
        });
  });
  return result;
}

Frame read_partition(const std::string& path, const CsvConfig& config, PartitionRange range,
                     const std::vector<std::string>& names,
                     const std::vector<std::size_t>& positions, const std::vector<DType>& types) {
  if (names.size() != positions.size() || names.size() != types.size())
    throw std::invalid_argument("names, positions and types differ in length");

  // Outputs per field position; a position may feed several outputs.
  std::vector<std::vector<std::size_t>> outputs_of;
  for (std::size_t output = 0; output < positions.size(); ++output) {
    if (positions[output] >= outputs_of.size()) outputs_of.resize(positions[output] + 1);
    outputs_of[positions[output]].push_back(output);
  }
  std::vector<ColumnBuilder> builders(types.begin(), types.end());
  std::size_t rows = 0;
  read_range(path, range, [&](std::string_view bytes) {
    walk_partition(
        bytes, config.delimiter,
        [&](std::size_t index, std::string_view text) {
          if (index >= outputs_of.size()) return;
          for (const std::size_t output : outputs_of[index]) builders[output].push(text);
        },
        [&](std::size_t) {
          ++rows;
          for (auto& builder : builders)
            if (builder.size() < rows) builder.push_null();
        });
  });

  std::vector<Column> columns;
  columns.reserve(builders.size());
  for (std::size_t output = 0; output < builders.size(); ++output)
    columns.push_back(builders[output].finish(names[output]));
  return Frame(std::move(columns));
}

}  // namespace pelto
