// Plain decimal numbers read without the C library. Every function here answers only for the
// forms it fully understands and reports anything else as "not plain", so callers fall back to
// strtoll/strtod and results stay bit-identical to theirs. Inline: they run once per field.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/digits.h"

namespace pelto {

enum class DecimalForm {
  NOT_PLAIN,  // anything else: whitespace, '+', hex, inf/nan, NUL, junk, and integers of more
              // than 19 digits that start with a zero (strtoll may still find them in range)
  INTEGER,    // -?[0-9]{1,19} within the int64 range
  FLOAT,      // -?(digits[.digits*] | .digits)([eE][+-]?digits)?, and integers beyond the
              // int64 range, which strtoll refuses and strtod reads
};

// A plain decimal text taken apart: value = (negative ? -1 : 1) * mantissa * 10^exponent,
// where mantissa holds all digits of the text (point removed) if there are at most 19.
struct DecimalScan {
  DecimalForm form = DecimalForm::NOT_PLAIN;
  bool negative = false;
  int digits = 0;
  std::uint64_t mantissa = 0;
  std::int64_t exponent = 0;
};

namespace decimal_detail {

constexpr int kMaxMantissaDigits = 19;  // 10^19 - 1 fits in uint64
constexpr std::uint64_t kLargestInt64 = std::uint64_t{INT64_MAX};

inline constexpr std::uint64_t kPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                                 100000, 1000000, 10000000, 100000000};

// How many of the eight bytes in `chunk` (first byte lowest) are digits before the first
// byte that is not. A byte is no digit when it is below '0' (subtracting borrows), above '9'
// (adding 0x46 reaches the high bit) or has the high bit itself. Borrows and carries come only
// out of such bytes and only spoil the bytes after them.
inline int leading_digits(std::uint64_t chunk) {
  const std::uint64_t misses =
      ((chunk - 0x3030303030303030) | (chunk + 0x4646464646464646) | chunk) & 0x8080808080808080;
  return misses == 0 ? 8 : __builtin_ctzll(misses) / 8;
}

// The value of the first `count` (1 to 8) digit bytes of `chunk`.
inline std::uint64_t digits_value(std::uint64_t chunk, int count) {
  // Digit values in the last `count` bytes, leading zero digits before them.
  std::uint64_t value = (chunk - 0x3030303030303030) << (8 * (8 - count));
  value = (value * 10) + (value >> 8);  // pairs
  value = (((value & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
           (((value >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
          32;
  return value;
}

// Reads digits into `mantissa` (the first kMaxMantissaDigits of them) and counts them in
// `digits`. Locals, not the scan's fields, so they stay in registers; eight bytes at a time
// while the mantissa has room.
inline const char* take_digits(const char* p, const char* end, std::uint64_t& mantissa,
                               int& digits) {
  std::uint64_t value = mantissa;
  int count = digits;
  while (end - p >= 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, sizeof chunk);
    const int run = leading_digits(chunk);
    if (count + run > kMaxMantissaDigits) break;
    if (run == 0) {
      mantissa = value;
      digits = count;
      return p;
    }
    value = value * kPowersOfTen[run] + digits_value(chunk, run);
    count += run;
    p += run;
    if (run < 8) {
      mantissa = value;
      digits = count;
      return p;
    }
  }
  for (; p < end && is_digit(*p); ++p) {
    if (++count <= kMaxMantissaDigits) value = value * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  mantissa = value;
  digits = count;
  return p;
}

}  // namespace decimal_detail

// Takes apart the longest plain-decimal prefix of [p, end) and returns where it stops; `scan`
// describes the text [p, stop) exactly as scan_decimal would. So a caller that finds a field
// boundary at the stop has the field's scan without a second look at its bytes.
inline const char* scan_decimal_prefix(const char* p, const char* const end, DecimalScan& scan) {
  using namespace decimal_detail;
  scan = DecimalScan{};
  if (p < end && *p == '-') {
    scan.negative = true;
    ++p;
  }
  std::uint64_t mantissa = 0;
  int digits = 0;
  const char* const integer_begin = p;
  p = take_digits(p, end, mantissa, digits);
  const int integer_digits = digits;
  const bool fraction = p < end && *p == '.';
  if (fraction) {
    const char* const fraction_begin = ++p;
    p = take_digits(p, end, mantissa, digits);
    scan.exponent = -(p - fraction_begin);
  }
  scan.mantissa = mantissa;
  scan.digits = digits;
  if (digits == 0) return p;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool negative_exponent = false;
    if (q < end && (*q == '+' || *q == '-')) negative_exponent = *q++ == '-';
    // Without exponent digits the 'e' is where the number stops.
    if (q == end || !is_digit(*q)) return p;
    std::int64_t exponent = 0;
    for (; q < end && is_digit(*q); ++q) {
      if (exponent < 100000) exponent = exponent * 10 + (*q - '0');  // far beyond any double
    }
    scan.exponent += negative_exponent ? -exponent : exponent;
    scan.form = DecimalForm::FLOAT;
    return q;
  }
  if (fraction) {
    scan.form = DecimalForm::FLOAT;
  } else if (integer_digits <= kMaxMantissaDigits) {
    // The mantissa holds every digit: the range test is exact. -2^63 has no positive twin.
    const std::uint64_t limit = kLargestInt64 + (scan.negative ? 1 : 0);
    scan.form = mantissa <= limit ? DecimalForm::INTEGER : DecimalForm::FLOAT;
  } else if (*integer_begin != '0') {
    scan.form = DecimalForm::FLOAT;  // twenty digits or more without a leading zero: >= 10^19
  }
  return p;
}

// The length (1 to 7) of a run of digits at `p` that the eight bytes from `p` hold whole,
// followed by a byte that is no digit, with `scan` set as scan_decimal_prefix would set it for
// the run; 0 (scan unchanged) when the bytes are not there or hold no such run. The common
// field of real files, a short unsigned integer, taken with one look.
inline int scan_short_integer(const char* p, const char* const end, DecimalScan& scan) {
  using namespace decimal_detail;
  if (end - p < 8) return 0;
  std::uint64_t chunk;
  std::memcpy(&chunk, p, sizeof chunk);
  const int run = leading_digits(chunk);
  if (run == 0 || run == 8) return 0;
  scan.form = DecimalForm::INTEGER;
  scan.negative = false;
  scan.digits = run;
  scan.mantissa = digits_value(chunk, run);
  scan.exponent = 0;
  return run;
}

inline DecimalScan scan_decimal(std::string_view text) {
  DecimalScan scan;
  const char* const end = text.data() + text.size();
  if (scan_decimal_prefix(text.data(), end, scan) != end) scan.form = DecimalForm::NOT_PLAIN;
  return scan;
}

// The value of a scan of INTEGER form. Negated in unsigned arithmetic, so -2^63 is no overflow.
inline std::int64_t scanned_int64(const DecimalScan& scan) {
  return static_cast<std::int64_t>(scan.negative ? std::uint64_t{0} - scan.mantissa
                                                 : scan.mantissa);
}

// The value of an INTEGER form (-?[0-9]{1,19} in the int64 range); false for any other text,
// out-of-range integers included. `value` changes only on success.
inline bool plain_int64(std::string_view text, std::int64_t& value) {
  const DecimalScan scan = scan_decimal(text);
  if (scan.form != DecimalForm::INTEGER) return false;
  value = scanned_int64(scan);
  return true;
}

// The correctly rounded value of an INTEGER or FLOAT form; false for any other text and where
// std::from_chars reports a range error. `value` changes only on success.
bool plain_double(std::string_view text, double& value);

// The same for a text already taken apart by scan_decimal.
inline bool scanned_double(std::string_view text, const DecimalScan& scan, double& value);

// scanned_double for the scans its inline exact case does not cover.
bool scanned_double_by_from_chars(std::string_view text, double& value);
// scanned_double for mantissas of up to 19 digits whose values are normal doubles, through the
// x87's 64-bit significand; false when that cannot be sure of the correctly rounded result.
bool scanned_double_by_extended(const DecimalScan& scan, double& value);

namespace decimal_detail {

// Powers of ten that doubles hold exactly.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::int64_t kLargestExactPower = 22;
constexpr std::uint64_t kLargestExactMantissa = std::uint64_t{1} << 53;

}  // namespace decimal_detail

[[gnu::always_inline]] inline bool scanned_double(std::string_view text, const DecimalScan& scan,
                                                  double& value) {
  using namespace decimal_detail;
  if (scan.form == DecimalForm::NOT_PLAIN) return false;
  // Both operands exact, so one IEEE operation rounds correctly, as strtod does.
  if (scan.digits <= kMaxMantissaDigits && scan.mantissa <= kLargestExactMantissa &&
      scan.exponent >= -kLargestExactPower && scan.exponent <= kLargestExactPower) {
    const auto mantissa = static_cast<double>(scan.mantissa);
    const double magnitude = scan.exponent < 0 ? mantissa / kExactPowersOfTen[-scan.exponent]
                                               : mantissa * kExactPowersOfTen[scan.exponent];
    value = scan.negative ? -magnitude : magnitude;
    return true;
  }
  if (scanned_double_by_extended(scan, value)) return true;
  return scanned_double_by_from_chars(text, value);
}

// Whether a scanned double is one the fast path may give for strtod's: a normal number, or a
// zero written with zero digits only. Subnormal results and underflows, which strtod reports
// as range errors, are left to the C library.
inline bool is_plain_result(double value, const DecimalScan& scan) {
  if (std::isnormal(value)) return true;
  return value == 0.0 && scan.mantissa == 0 && scan.digits <= decimal_detail::kMaxMantissaDigits;
}

// Whether strtoll/strtod could consume anything of a text starting with `first`.
bool may_start_number(char first);

}  // namespace pelto
