// Plain decimal texts to doubles.
#include "csv/decimal_text.h"

#include <cctype>
#include <charconv>
#include <system_error>

namespace pelto {

namespace {

// Powers of ten that doubles hold exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::int64_t kLargestExactPower = 22;
constexpr std::uint64_t kLargestExactMantissa = std::uint64_t{1} << 53;

}  // namespace

bool plain_double(std::string_view text, double& value) {
  return scanned_double(text, scan_decimal(text), value);
}

bool scanned_double(std::string_view text, const DecimalScan& scan, double& value) {
  if (scan.form == DecimalForm::NOT_PLAIN) return false;
  // Both operands exact, so one IEEE operation rounds correctly, as strtod does.
  if (scan.digits <= decimal_detail::kMaxMantissaDigits && scan.mantissa <= kLargestExactMantissa &&
      scan.exponent >= -kLargestExactPower && scan.exponent <= kLargestExactPower) {
    const auto mantissa = static_cast<double>(scan.mantissa);
    const double magnitude = scan.exponent < 0 ? mantissa / kExactPowersOfTen[-scan.exponent]
                                               : mantissa * kExactPowersOfTen[scan.exponent];
    value = scan.negative ? -magnitude : magnitude;
    return true;
  }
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
