// CsvReader::scan_schema: names and types from the header and a sample of the records.
#include "csv/field_text.h"
#include "csv/header.h"
#include "csv/read/column_selection.h"
#include "csv/read/csv_reader.h"
#include "csv/read/type_inference.h"
#include "csv/record_cursor.h"
#include "io/file_buffer.h"

namespace pelto {

namespace {

constexpr std::uint64_t kSampledRecords = 100;

}  // namespace

std::vector<std::pair<std::string, std::string>> CsvReader::scan_schema(
    const std::string& path) const {
  FileBuffer buffer(path);
  const SpecialBytes special(config_.delimiter);
  RecordCursor cursor(buffer);

  std::vector<std::string> names =
      read_header(cursor, buffer, config_.delimiter, config_.trim_headers);

  std::vector<DType> types(names.size(), DType::NULL_TYPE);
  std::string scratch;
  // The limit is tested before each read: nothing past the sample is looked at.
  for (std::uint64_t sampled = 0; sampled < kSampledRecords;) {
    const auto record = cursor.next();
    if (!record) break;
    if (record->blank) continue;
    walk_fields(buffer.bytes(), *record, special, [&](std::size_t index, const RawField& field) {
      if (index < types.size()) {
        types[index] = promote(types[index], infer_field_type(field_text(field, scratch)));
      }
    });
    ++sampled;
  }

  std::vector<std::pair<std::string, std::string>> schema;
  schema.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const DType type = settled_type(types[i]);
    schema.emplace_back(std::move(names[i]), dtype_name(type));
  }
  return schema;
}

}  // namespace pelto
