// The invalid-UTF-8 message, shared by the check before a read and the check while it counts.
#include "csv/read/utf8_fault.h"

#include "csv/csv_errors.h"
#include "io/utf8_text.h"

namespace pelto {

std::string invalid_utf8_message(std::uint64_t column, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The high four bits pick the first digit and the low four the second: 0xE9 gives index 14, "E",
  // then index 9, "9".
  const std::string shown = {'0', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
  return "invalid UTF-8 byte " + shown + " at column " + std::to_string(column) +
         ": the file is not UTF-8; if it comes from Windows or Excel, read it with "
         "encoding=\"cp1252\", or keep going with encoding_errors=\"replace\" (each bad byte "
         "becomes U+FFFD)";
}

LineColumn column_after(std::string_view text) {
  const std::size_t end = text.find_last_of("\r\n");
  LineColumn found{0, end != std::string_view::npos};
  // Bytes of the form 10xxxxxx continue a character, so only the others count: the two bytes C3 A9
  // add one. Without a line end the count starts at the first byte of the text.
  for (const char c : text.substr(found.line_start_found ? end + 1 : 0))
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++found.characters;
  return found;
}

void check_utf8_text(std::string_view text) {
  const std::size_t invalid = first_invalid_utf8(text);
  if (invalid == text.size()) return;
  // The bytes before the fault are valid, so their characters can be counted. In "ab", a line
  // feed, "caf" and E9, three characters follow the line end: the column is 4, while the offset
  // thrown is 6.
  const std::uint64_t column = column_after(text.substr(0, invalid)).characters + 1;
  throw CsvInputError(invalid_utf8_message(column, static_cast<unsigned char>(text[invalid])),
                      invalid);
}

}  // namespace pelto
