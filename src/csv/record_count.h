// Counts the non-blank records of a byte region without splitting fields: sixty-four bytes at
// a time, as bit masks of the bytes that matter for record ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pelto {

// The number of non-blank records in data[start, end). A record ends at a line feed outside
// quotes, whatever the delimiter; it is blank when it holds nothing but carriage returns.
// Quote state is the parity of the double quotes seen, which is how the field walk reads
// them (a doubled quote inside a section closes and reopens it). Throws std::runtime_error
// "Unterminated quoted CSV record" when the region ends inside a quoted section.
std::uint64_t count_records(std::string_view data, std::size_t start);

}  // namespace pelto
