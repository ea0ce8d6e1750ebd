// Scanners for plain decimal forms.
#include "csv/decimal_text.h"

#include <cctype>
#include <charconv>
#include <system_error>

namespace pelto {

namespace {

constexpr std::size_t kMaxSafeDigits = 18;  // 10^18 - 1 fits in int64 with room to spare

bool is_digit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

const char* skip_digits(const char* p, const char* end) {
  while (p < end && is_digit(*p)) ++p;
  return p;
}

}  // namespace

DecimalForm plain_decimal_form(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  if (p < end && *p == '-') ++p;
  const char* const digits_begin = p;
  p = skip_digits(p, end);
  const std::size_t integer_digits = static_cast<std::size_t>(p - digits_begin);
  if (p == end) {
    if (integer_digits == 0) return DecimalForm::NOT_PLAIN;
    return integer_digits <= kMaxSafeDigits ? DecimalForm::INTEGER : DecimalForm::NOT_PLAIN;
  }
  std::size_t fraction_digits = 0;
  if (*p == '.') {
    const char* const fraction_begin = ++p;
    p = skip_digits(p, end);
    fraction_digits = static_cast<std::size_t>(p - fraction_begin);
  }
  if (integer_digits + fraction_digits == 0) return DecimalForm::NOT_PLAIN;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* const exponent_begin = p;
    p = skip_digits(p, end);
    if (p == exponent_begin) return DecimalForm::NOT_PLAIN;
  }
  return p == end ? DecimalForm::FLOAT : DecimalForm::NOT_PLAIN;
}

bool plain_int64(std::string_view text, std::int64_t& value) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  const std::size_t digits = static_cast<std::size_t>(end - p);
  if (digits == 0 || digits > kMaxSafeDigits) return false;
  std::int64_t result = 0;
  for (; p < end; ++p) {
    if (!is_digit(*p)) return false;
    result = result * 10 + (*p - '0');
  }
  value = negative ? -result : result;
  return true;
}

bool plain_double(std::string_view text, double& value) {
  if (plain_decimal_form(text) == DecimalForm::NOT_PLAIN) return false;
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
      return is_digit(first) || std::isspace(static_cast<unsigned char>(first)) != 0;
  }
}

}  // namespace pelto
