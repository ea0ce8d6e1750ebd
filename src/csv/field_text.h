// The text of a field: quotes that open and close quoted sections and carriage returns outside
// them are removed; a doubled quote inside a section stands for one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "csv/record_walker.h"

namespace pelto {

// Writes the text of one field's raw bytes into `out` (replacing its content).
void unescape_field(std::string_view raw, std::string& out);

// The text of `field`: a view of the input when nothing needs removing, else of `scratch`.
inline std::string_view field_text(const RawField& field, std::string& scratch) {
  if (!field.escaped) return field.bytes;
  unescape_field(field.bytes, scratch);
  return scratch;
}

// Splits a whole record into field texts; never returns an empty list. Any byte of the record
// is taken as it stands, line feeds included: the caller has cut the record already.
std::vector<std::string> split_record(std::string_view record, char delimiter);

}  // namespace pelto
