// Number, bool and text fields for the CSV writer.
#include "csv/write/field_format.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "text/bool_text.h"

namespace pelto {

namespace {
// Every byte that std::to_chars or the bool texts can produce.
constexpr std::string_view kScalarAlphabet = "0123456789+-.eEinfatyrulsINFATYRULS";
}  // namespace

// std::to_chars adds no terminator, so the returned end is the only record of the length. The
// longest result is -9223372036854775808, 20 characters.
char* format_int64(char* out, std::int64_t value) {
  return std::to_chars(out, out + kMaxScalarChars, value).ptr;
}

// std::to_chars without a precision gives the shortest text that parses back to the same double.
// 3.0 comes out as "3" and gets ".0" appended, while 1e+30, inf and nan are returned as they are.
char* format_float64(char* out, double value) {
  char* const end = std::to_chars(out, out + kMaxScalarChars, value).ptr;
  // Digits and a sign alone would read back as an integer.
  for (const char* c = out; c != end; ++c) {
    if (*c == '.' || *c == 'e' || *c == 'n' || *c == 'i') return end;
  }
  end[0] = '.';
  end[1] = '0';
  return end + 2;
}

char* format_bool(char* out, bool value) {
  const std::string_view text = bool_word(value);
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// A ',' is not in the alphabet, so scalars skip the quoting check; '-' or 'e' is, so each scalar
// gets scanned.
FieldQuoting::FieldQuoting(char delimiter)
    : quotes_scalars_(kScalarAlphabet.find(delimiter) != std::string_view::npos) {
  // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
  for (const char byte : {delimiter, '"', '\r', '\n'})
    special_[static_cast<unsigned char>(byte)] = true;
}

bool FieldQuoting::needs_quotes(std::string_view text) const {
  for (const char byte : text) {
    if (special_[static_cast<unsigned char>(byte)]) return true;
  }
  return false;
}

char* FieldQuoting::write(char* out, std::string_view text) const {
  if (!needs_quotes(text)) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
  }
  return write_quoted(out, text);
}

// Only quotes are doubled; delimiters and line ends stay as they are inside the quotes. The three
// bytes a"b become six: "a""b".
char* FieldQuoting::write_quoted(char* out, std::string_view text) const {
  *out++ = '"';
  for (const char byte : text) {
    *out++ = byte;
    if (byte == '"') *out++ = '"';
  }
  *out++ = '"';
  return out;
}

char* FieldQuoting::write_nonempty(char* out, std::string_view text) const {
  if (!text.empty()) return write(out, text);
  out[0] = '"';
  out[1] = '"';
  return out + 2;
}

}  // namespace pelto
