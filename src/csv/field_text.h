// The text of a field: quotes that open and close quoted sections (and, in the module's dialect,
// carriage returns outside them) are removed; a doubled quote inside a section stands for one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "csv/record_walker.h"

namespace pelto {

// Writes the text of one field's raw bytes into `out` (replacing its content).
void unescape_field(std::string_view raw, std::string& out);
// The same for a field of one quoted section at its start: the bytes after the section's
// closing quote are kept as they stand, quotes included, as pandas keeps them.
void unescape_leading_section(std::string_view raw, std::string& out);

// The text of `field`: a view of the input when nothing needs removing, else of `scratch`.
// Forced inline for walk_field's reason (record_walker.h).
[[gnu::always_inline]] inline std::string_view field_text(const RawField& field,
                                                          std::string& scratch) {
  if (field.escape == Escape::NONE) return field.bytes;
  // The usual quoted field, one section around all of it with no quote inside, is its inner
  // bytes as they stand.
  const std::string_view raw = field.bytes;
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    const std::string_view inner = raw.substr(1, raw.size() - 2);
    if (inner.find('"') == std::string_view::npos) return inner;
  }
  if (field.escape == Escape::LEADING_SECTION) {
    unescape_leading_section(raw, scratch);
  } else {
    unescape_field(raw, scratch);
  }
  return scratch;
}

// Splits a whole record into field texts by the module's rule; never returns an empty list. Any
// byte of the record is taken as it stands, line feeds included: the caller has cut the record
// already.
std::vector<std::string> split_record(std::string_view record, char delimiter);
// The field texts of a record cut by the walker's rules (record_walker.h), with the walker's
// delimiter and dialect; a blank record gives one empty field.
std::vector<std::string> split_record(std::string_view record, const SpecialBytes& special);

}  // namespace pelto
