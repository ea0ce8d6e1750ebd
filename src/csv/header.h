// Column names from a header record: splitting, optional trimming, validation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "csv/read_options.h"
#include "csv/record_cursor.h"
#include "io/file_buffer.h"

namespace pelto {

// Removes the longest runs of isspace() bytes (under the process's locale) at both ends.
void trim_whitespace(std::string& text);

// Throws std::runtime_error for the first offending name, left to right: an empty name
// ("CSV header contains an empty column name") or one seen before ("Duplicate column name: "
// and the name). Names compare as exact bytes.
void validate_header(const std::vector<std::string>& names);

// The names of a header record, split by `special`'s delimiter and dialect, validated (after
// repair, with HeaderNaming::REPAIR). A byte-order mark at the start of the file is dropped
// before the record gets here.
std::vector<std::string> header_names(std::string_view record, const SpecialBytes& special,
                                      bool trim, HeaderNaming naming = HeaderNaming::STRICT);
inline std::vector<std::string> header_names(std::string_view record, char delimiter, bool trim,
                                             HeaderNaming naming = HeaderNaming::STRICT) {
  return header_names(record, SpecialBytes(delimiter), trim, naming);
}

// The names from the cursor's next record; none when the input has no record. A name that
// fails validation throws CsvInputError with the record's offset.
std::vector<std::string> read_header(RecordCursor& cursor, const FileBuffer& buffer,
                                     const SpecialBytes& special, bool trim,
                                     HeaderNaming naming = HeaderNaming::STRICT);

}  // namespace pelto
