// Plain decimal texts go through the reader's scan (correctly rounded); the rare rest (more
// than 19 digits with leading zeros, results beyond or below the normal range) through strtod,
// whose value, range errors aside, is what float() gives.
#include "clean/strict_text.h"

#include <cmath>
#include <string>

#include "clean/named_columns.h"
#include "csv/read/decimal_text.h"
#include "text/ascii_text.h"
#include "text/c_library_numbers.h"
#include "text/digits.h"

namespace pelto {

namespace {

// (digits[.digits*] | .digits)([eE][+-]?digits)? exactly, no sign.
bool is_unsigned_decimal(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  std::size_t digits = 0;
  for (; i < n && is_digit(text[i]); ++i) ++digits;
  if (i < n && text[i] == '.') {
    for (++i; i < n && is_digit(text[i]); ++i) ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent_begin = i;
    for (; i < n && is_digit(text[i]); ++i) {
    }
    if (i == exponent_begin) return false;
  }
  return i == n;
}

double by_strtod(std::string_view text) {
  const std::string copy(text);  // strtod needs the terminator; rare texts only
  return strtod_read(copy.c_str()).value;
}

// Any result that is not plain is left to strtod, which rounds subnormals correctly where the
// fast paths may refuse them.
double value_of_scan(std::string_view text, const DecimalScan& scan) {
  double value = 0.0;
  if (scanned_double(text, scan, value) && is_plain_result(value, scan)) return value;
  return by_strtod(text);
}

}  // namespace

double decimal_form_value(std::string_view text) {
  return value_of_scan(text, scan_decimal(text));
}

std::optional<std::int64_t> strict_int64(std::string_view text) {
  text = trim_ascii_space(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || !is_digit(text.front())) return std::nullopt;
  }
  if (std::int64_t value = 0; plain_int64(text, value)) return value;
  // Leading zeros past 19 digits: the plain form declines them; read them here.
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  const std::uint64_t limit = std::uint64_t{INT64_MAX} + (negative ? 1 : 0);
  for (const char c : text) {
    if (!is_digit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  return static_cast<std::int64_t>(negative ? std::uint64_t{0} - magnitude : magnitude);
}

std::optional<double> strict_float64(std::string_view text) {
  text = trim_ascii_space(text);
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body.empty()) return std::nullopt;
  if (!is_digit(body.front()) && body.front() != '.') {
    if (equals_ignoring_ascii_case(body, "inf") || equals_ignoring_ascii_case(body, "infinity")) {
      return negative ? -INFINITY : INFINITY;
    }
    if (equals_ignoring_ascii_case(body, "nan")) return negative ? -NAN : NAN;
    return std::nullopt;
  }
  // The scan reads a '-' itself; a '+' is dropped.
  const std::string_view signed_body = negative ? text : body;
  const DecimalScan scan = scan_decimal(signed_body);
  if (scan.form == DecimalForm::NOT_PLAIN && !is_unsigned_decimal(body)) return std::nullopt;
  return value_of_scan(signed_body, scan);
}

}  // namespace pelto
