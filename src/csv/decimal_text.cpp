// Plain decimal texts to doubles.
#include "csv/decimal_text.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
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

#if defined(__x86_64__) || defined(__i386__)
namespace {

// Powers of ten with a significand of at most 64 bits (5^27 < 2^63), so exact in the x87's
// extended format.
constexpr int kLargestExtendedPower = 27;
constexpr std::array<long double, kLargestExtendedPower + 1> extended_powers_of_ten() {
  std::array<long double, kLargestExtendedPower + 1> powers{};
  long double power = 1.0L;
  for (auto& entry : powers) {
    entry = power;
    power *= 10.0L;
  }
  return powers;
}
constexpr auto kExtendedPowersOfTen = extended_powers_of_ten();

// The 11 significand bits that rounding to a double drops; a tie sits at 0x400.
constexpr std::uint64_t kDroppedBits = (std::uint64_t{1} << 11) - 1;
constexpr std::uint64_t kTie = std::uint64_t{1} << 10;

// Whether the arithmetic really carries 64 significand bits at run time: an emulator (such
// as valgrind's) or a precision-control setting left by other code may round to fewer, and
// then this path stays unused.
bool extended_arithmetic_works() {
  volatile long double large = 9223372036854775808.0L;  // 2^63
  volatile long double sum = large + 1.0L;
  return sum - large == 1.0L;
}

}  // namespace

// Mantissa and power of ten are exact, so the one extended multiplication or division is
// within half an extended ulp of the true value. Rounding that to a double gives the true
// value's rounding unless it lies within one extended ulp of a tie between two doubles; those
// few go to from_chars. The exponent range keeps every result a normal double.
bool scanned_double_by_extended(const DecimalScan& scan, double& value) {
  static_assert(std::numeric_limits<long double>::digits == 64);
  static const bool works = extended_arithmetic_works();
  if (!works || scan.digits > decimal_detail::kMaxMantissaDigits ||
      scan.exponent < -kLargestExtendedPower || scan.exponent > kLargestExtendedPower) {
    return false;
  }
  if (scan.mantissa == 0) {
    value = scan.negative ? -0.0 : 0.0;
    return true;
  }
  const long double mantissa = static_cast<long double>(scan.mantissa);  // exact: 64 bits
  const long double power = kExtendedPowersOfTen[static_cast<std::size_t>(
      scan.exponent < 0 ? -scan.exponent : scan.exponent)];
  const long double magnitude = scan.exponent < 0 ? mantissa / power : mantissa * power;
  std::uint64_t significand = 0;
  std::memcpy(&significand, &magnitude, sizeof significand);  // x87: the low eight bytes
  const std::uint64_t dropped = significand & kDroppedBits;
  if (dropped >= kTie - 1 && dropped <= kTie + 1) return false;
  const auto rounded = static_cast<double>(magnitude);
  value = scan.negative ? -rounded : rounded;
  return true;
}
#else
bool scanned_double_by_extended(const DecimalScan&, double&) {
  return false;
}
#endif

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
