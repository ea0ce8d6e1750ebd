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
  // The usual quoted field, one section around all of it with no quote inside, is its inner
  // bytes as they stand.
  const std::string_view raw = field.bytes;
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    const std::string_view inner = raw.substr(1, raw.size() - 2);
    if (inner.find('"') == std::string_view::npos) return inner;
  }
  unescape_field(raw, scratch);
  return scratch;
}

// Splits a whole record into field texts; never returns an empty list. Any byte of the record
// is taken as it stands, line feeds included: the caller has cut the record already.
std::vector<std::string> split_record(std::string_view record, char delimiter);

}  // namespace pelto
