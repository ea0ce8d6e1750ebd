// CsvReader::scan_schema: names and types from the header and a sample of the records.
#include "csv/field_text.h"
#include "csv/header.h"
#include "csv/read/column_selection.h"
#include "csv/read/csv_reader.h"
#include "csv/read/frame_read.h"
#include "csv/read/type_inference.h"
#include "csv/record_cursor.h"
#include "io/file_buffer.h"

namespace pelto {

namespace {

// Counts non-blank data records, so a value that would change a column's type in the 101st goes
// unseen.
constexpr std::uint64_t kSampledRecords = 100;

}  // namespace

std::vector<std::pair<std::string, std::string>> CsvReader::scan_schema(
    const std::string& path) const {
  // The false makes the first record the header even when the config's has_header is false, and
  // the null pointer leaves wide records unreported.
  return scan_columns(path, config_, ReadRules{}, false, nullptr);
}

std::vector<std::pair<std::string, std::string>> scan_columns(const std::string& path,
                                                              const CsvConfig& config,
                                                              const ReadRules& rules,
                                                              bool honour_has_header,
                                                              WideRecords* wide) {
  FileBuffer buffer(path);
  const SpecialBytes special = rules.special(config.delimiter);
  RecordCursor cursor(buffer, special);

  const bool header = config.has_header || !honour_has_header;
  std::vector<std::string> names;
  if (header) names = read_header(cursor, buffer, special, config.trim_headers, rules.header_names);

  std::vector<DType> types(names.size(), DType::NULL_TYPE);
  std::string scratch;
  std::vector<DType> before;
  // The limit is tested before each read: nothing past the sample is looked at.
  for (std::uint64_t sampled = 0; sampled < kSampledRecords;) {
    const auto record = cursor.next();
    if (!record) break;
    if (record->blank) continue;
    if (!header && sampled == 0) {  // the first record is data and gives the names' count
      std::size_t width = 0;
      walk_fields(buffer.bytes(), *record, special,
                  [&width](std::size_t, const RawField&) { ++width; });
      names = generated_names(width);
      types.assign(width, DType::NULL_TYPE);
    }
    // A record the read skips takes no part in the types: they are put back after it.
    const bool skips = wide && rules.ragged_rows == RaggedRows::SKIP;
    if (skips) before.assign(types.begin(), types.end());
    std::size_t width = 0;
    walk_fields(buffer.bytes(), *record, special, [&](std::size_t index, const RawField& field) {
      width = index + 1;
      if (index >= types.size()) return;
      const std::string_view text = field_text(field, scratch);
      if (!rules.null_markers.matches(text))
        types[index] = promote(types[index], infer_field_type(text));
    });
    if (wide && width > types.size()) {
      wide->push_back({sampled, width, types.size()});
      if (rules.ragged_rows == RaggedRows::ERROR) break;
      if (skips) {
        types.assign(before.begin(), before.end());
        continue;
      }
    }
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
