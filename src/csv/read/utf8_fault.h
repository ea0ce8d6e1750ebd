// What a read says of invalid UTF-8 in its input: the byte, its column in characters, and the
// options that read such a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelto {

// "invalid UTF-8 byte 0xE9 at column 4: the file is not UTF-8; ..."
std::string invalid_utf8_message(std::uint64_t column, unsigned char byte);

// The column of the byte after `text`, counting the characters after its last line end (LF or
// CR: a CR before an LF ends the same line), and whether `text` holds that line end: text
// without one leaves the count to go on before it.
struct LineColumn {
  std::uint64_t characters = 0;
  bool line_start_found = false;
};
LineColumn column_after(std::string_view text);

// Throws CsvInputError (invalid_utf8_message, with the byte's offset) at the first invalid
// sequence of `text`, the whole of an input from its first byte.
void check_utf8_text(std::string_view text);

}  // namespace pelto
