// std::to_chars gives the shortest round-trip digits; they are then laid out by Python's rule.
#include "clean/shortest_double_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace pelto {

// Takes the shortest digits that round-trip, splits them into sign, digits and exponent, and lays
// them out again in fixed or scientific notation. NaN and the infinities are written first,
// because the split relies on an 'e' in the text. The returning function only wraps the appending
// one.
void append_shortest_double_text(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  // Scientific form: [-]d[.ddd]e(+|-)xx, the digits the shortest that round-trip.
  char buffer[32];
  // The longest result has 24 characters (sign, 17 digits, point, 'e', exponent sign, three
  // exponent digits), so the buffer cannot run out.
  const auto done =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(done.ptr - buffer));
  const std::size_t e = text.find('e');
  const bool negative = text.front() == '-';
  std::string_view mantissa = text.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  int exponent = 0;  // to_chars writes no terminator, so the exponent is read within the text
  // from_chars accepts a '-' but not a '+', so the '+' is stepped over.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  exponent);
  char digits[20];
  std::size_t count = 0;
  for (const char c : mantissa) {
    if (c != '.') digits[count++] = c;
  }
  // The sign comes from the text, not from value < 0, so -0.0 keeps it.
  if (negative) out += '-';
  if (exponent >= -4 && exponent < 16) {
    if (exponent < 0) {
      out += "0.";
      // 0.00123 has digits 123 and exponent -3, so two zeros follow the point.
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out.append(digits, count);
      return;
    }
    // 1500.0 has digits 15 and whole 4, giving "1500.0"; 12.5 has digits 125 and whole 2, giving
    // "12.5".
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (count <= whole) {
      out.append(digits, count);
      out.append(whole - count, '0');
      out += ".0";
    } else {
      out.append(digits, whole);
      out += '.';
      out.append(digits + whole, count - whole);
    }
    return;
  }
  out += digits[0];
  if (count > 1) {
    out += '.';
    out.append(digits + 1, count - 1);
  }
  out += exponent < 0 ? "e-" : "e+";
  const int magnitude = std::abs(exponent);
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
}

std::string shortest_double_text(double value) {
  std::string text;
  append_shortest_double_text(text, value);
  return text;
}

}  // namespace pelto
