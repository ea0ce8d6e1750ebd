// Text forms of cell values.
#include "core/cell_value.h"

#include <charconv>
#include <cmath>

#include "core/overloaded.h"

namespace pelto {

std::string int64_text(std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

namespace {

// The printf text, exactly rounded: std::to_chars with a precision is specified as printf.
std::string fixed_text_exact(double value) {
  char buffer[400];  // the largest double has 309 integer digits
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, end.ptr);
}

}  // namespace

std::string double_text(double value) {
  // Below 2^40 millionths the product value * 1e6 is within 2^-13 of the exact one, so away
  // from a half it rounds to the same whole number of millionths as the exact value does;
  // halves, large values and the special values take the exact path.
  const double millionths = std::fabs(value) * 1e6;
  if (!(millionths < 0x1p40)) return fixed_text_exact(value);  // NaN included
  const double whole = std::nearbyint(millionths);
  if (std::fabs(std::fabs(millionths - whole) - 0.5) < 0x1p-12) return fixed_text_exact(value);
  const auto units = static_cast<std::uint64_t>(whole);
  char buffer[32];
  char* end = buffer;
  if (std::signbit(value)) *end++ = '-';
  end = std::to_chars(end, buffer + sizeof buffer, units / 1000000).ptr;
  *end++ = '.';
  std::uint64_t fraction = units % 1000000;
  for (char* digit = end + 5; digit >= end; --digit, fraction /= 10) {
    *digit = static_cast<char>('0' + fraction % 10);
  }
  return std::string(buffer, end + 6);
}

std::string value_text(const CellValue& value) {
  return std::visit(Overloaded{
                        [](const NoValue&) { return std::string(); },
                        [](const std::string& text) { return text; },
                        [](std::int64_t number) { return int64_text(number); },
                        [](double number) { return double_text(number); },
                        [](bool flag) { return bool_text(flag); },
                    },
                    value);
}

}  // namespace pelto
