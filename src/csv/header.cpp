// Header record processing.
#include "csv/header.h"

#include <stdexcept>
#include <unordered_set>

#include "csv/csv_errors.h"
#include "csv/field_text.h"
#include "csv/header_repair.h"
#include "text/byte_space.h"

namespace pelto {

void trim_whitespace(std::string& text) {
  std::size_t begin = 0;
  while (begin < text.size() && is_locale_space(text[begin])) ++begin;
  std::size_t end = text.size();
  while (end > begin && is_locale_space(text[end - 1])) --end;
  // Text of three spaces leaves begin and end both at 3; substr(3, 0) is still in range and gives
  // an empty string.
  text = text.substr(begin, end - begin);
}

void validate_header(const std::vector<std::string>& names) {
  // The set holds views into `names`, so the strings must stay unmoved and unchanged while it is
  // in use.
  std::unordered_set<std::string_view> seen;
  seen.reserve(names.size());
  for (const auto& name : names) {
    if (name.empty()) throw std::runtime_error(kEmptyColumnName);
    if (!seen.insert(name).second) throw std::runtime_error(kDuplicateColumnName + name);
  }
}

std::vector<std::string> header_names(std::string_view record, const SpecialBytes& special,
                                      bool trim, HeaderNaming naming) {
  auto names = split_record(record, special);
  // Trimming comes before repair and validation, so " a" and "a" count as repeats and a name of
  // only spaces counts as empty.
  if (trim) {
    for (auto& name : names) trim_whitespace(name);
  }
  if (naming == HeaderNaming::REPAIR) names = repaired_names(std::move(names));
  validate_header(names);
  return names;
}

std::vector<std::string> read_header(RecordCursor& cursor, const FileBuffer& buffer,
                                     const SpecialBytes& special, bool trim, HeaderNaming naming) {
  const auto record = cursor.next();
  // An empty list can only mean no record: split_record gives at least one field, and a blank one
  // is repaired or refused.
  if (!record) return {};
  try {
    return header_names(buffer.bytes().substr(record->begin, record->end - record->begin), special,
                        trim, naming);
  } catch (const std::runtime_error& error) {
    // header_names sees only the record's bytes, so the offset is added here.
    throw CsvInputError(error.what(), record->begin);
  }
}

}  // namespace pelto
