// Plain decimal texts to doubles.
#include "csv/read/decimal_text.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "text/byte_space.h"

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

// Every result of m * 10^e with 1 <= m < 10^19 and e in this range is a normal double, far
// from both ends of the range.
constexpr int kSmallestExtendedPower = -307;
constexpr int kLargestExtendedPower = 269;

// The 11 significand bits that rounding to a double drops; a tie sits at 0x400.
constexpr std::uint64_t kDroppedBits = (std::uint64_t{1} << 11) - 1;
constexpr std::uint64_t kTie = std::uint64_t{1} << 10;
// How close to a tie a result may come before from_chars decides: the product of an exact
// mantissa and a correctly rounded power, rounded once more, is within two extended ulps of
// the true value.
constexpr std::uint64_t kTieMargin = 3;

// Whether the arithmetic really carries 64 significand bits at run time: an emulator (such
// as valgrind's) or a precision-control setting left by other code may round to fewer, and
// then this path stays unused.
bool extended_arithmetic_works() {
  volatile long double large = 9223372036854775808.0L;  // 2^63
  volatile long double sum = large + 1.0L;
  return sum - large == 1.0L;
}

// 10^0 to 10^307 in the extended format, each correctly rounded (by the C library, once).
class ExtendedPowersOfTen {
 public:
  ExtendedPowersOfTen() : usable_(extended_arithmetic_works()) {
    for (std::size_t k = 0; k < powers_.size(); ++k) {
      powers_[k] = std::strtold(("1e" + std::to_string(k)).c_str(), nullptr);
    }
  }
  bool usable() const { return usable_; }
  long double operator[](std::int64_t k) const { return powers_[static_cast<std::size_t>(k)]; }

 private:
  bool usable_;
  std::array<long double, -kSmallestExtendedPower + 1> powers_{};
};

}  // namespace

// The mantissa is exact and the power correctly rounded, so the one extended multiplication
// or division lands within two extended ulps of the true value. Rounding that to a double gives
// the true value's rounding unless it lies within kTieMargin extended ulps of a tie between two
// doubles; those few go to from_chars.
bool scanned_double_by_extended(const DecimalScan& scan, double& value) {
  static_assert(std::numeric_limits<long double>::digits == 64);
  static const ExtendedPowersOfTen powers;
  if (!powers.usable() || scan.digits > decimal_detail::kMaxMantissaDigits ||
      scan.exponent < kSmallestExtendedPower || scan.exponent > kLargestExtendedPower) {
    return false;
  }
  if (scan.mantissa == 0) {
    value = scan.negative ? -0.0 : 0.0;
    return true;
  }
  const long double mantissa = static_cast<long double>(scan.mantissa);  // exact: 64 bits
  const long double magnitude =
      scan.exponent < 0 ? mantissa / powers[-scan.exponent] : mantissa * powers[scan.exponent];
  std::uint64_t significand = 0;
  std::memcpy(&significand, &magnitude, sizeof significand);  // x87: the low eight bytes
  const std::uint64_t dropped = significand & kDroppedBits;
  if (dropped + kTieMargin >= kTie && dropped <= kTie + kTieMargin) return false;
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
      return is_digit(first) || is_locale_space(first);
  }
}

}  // namespace pelto
