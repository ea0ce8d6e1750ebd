// Plain decimal texts to doubles.
#include "csv/decimal_text.h"

#include <cctype>
#include <charconv>
#include <system_error>

namespace pelto {

bool plain_double(std::string_view text, double& value) {
  return scanned_double(text, scan_decimal(text), value);
}

bool scanned_double_by_from_chars(std::string_view text, double& value) {
  const char* const end = text.data() + text.size();
  double result = 0.0;
  const auto [stop, error] = std::from_chars(text.data(), end, result);
  if (error != std::errc() || stop != end) return false;
  value = result;
  return true;
}

bool may_start_number(char first) {
  switch (first) {
    case '+':
    case '-':
    case '.':
    case 'i':
    case 'I':
    case 'n':
    case 'N':
      return true;
    default:
      return decimal_detail::is_digit(first) ||
             std::isspace(static_cast<unsigned char>(first)) != 0;
  }
}

}  // namespace pelto
