// Plain decimal numbers read without the C library. Every function here answers only for the
// forms it fully understands and reports anything else as "not plain", so callers fall back to
// strtoll/strtod and results stay bit-identical to theirs. Inline: they run once per field.
#pragma once

#include <cstdint>
#include <string_view>

namespace pelto {

enum class DecimalForm {
  NOT_PLAIN,  // anything else: whitespace, '+', hex, inf/nan, NUL, >18 digits, junk
  INTEGER,    // -?[0-9]{1,18}
  FLOAT,      // -?(digits[.digits*] | .digits)([eE][+-]?digits)?, not an INTEGER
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

inline bool is_digit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

constexpr int kMaxSafeIntegerDigits = 18;  // 10^18 - 1 fits in int64 with room to spare
constexpr int kMaxMantissaDigits = 19;     // 10^19 - 1 fits in uint64

inline const char* take_digits(const char* p, const char* end, DecimalScan& scan) {
  for (; p < end && is_digit(*p); ++p) {
    if (++scan.digits <= kMaxMantissaDigits) {
      scan.mantissa = scan.mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    }
  }
  return p;
}

}  // namespace decimal_detail

inline DecimalScan scan_decimal(std::string_view text) {
  using namespace decimal_detail;
  DecimalScan scan;
  const char* p = text.data();
  const char* const end = p + text.size();
  if (p < end && *p == '-') {
    scan.negative = true;
    ++p;
  }
  p = take_digits(p, end, scan);
  const int integer_digits = scan.digits;
  if (p == end) {
    if (integer_digits > 0 && integer_digits <= kMaxSafeIntegerDigits) {
      scan.form = DecimalForm::INTEGER;
    }
    return scan;
  }
  if (*p == '.') {
    const char* const fraction_begin = ++p;
    p = take_digits(p, end, scan);
    scan.exponent = -(p - fraction_begin);
  }
  if (scan.digits == 0) return scan;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative_exponent = false;
    if (p < end && (*p == '+' || *p == '-')) negative_exponent = *p++ == '-';
    if (p == end || !is_digit(*p)) return scan;
    std::int64_t exponent = 0;
    for (; p < end && is_digit(*p); ++p) {
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');  // far beyond any double
    }
    scan.exponent += negative_exponent ? -exponent : exponent;
  }
  if (p == end) scan.form = DecimalForm::FLOAT;
  return scan;
}

// The value of an INTEGER form; false for any other text. `value` changes only on success.
inline bool plain_int64(std::string_view text, std::int64_t& value) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  const auto digits = end - p;
  if (digits == 0 || digits > decimal_detail::kMaxSafeIntegerDigits) return false;
  std::int64_t result = 0;
  for (; p < end; ++p) {
    if (!decimal_detail::is_digit(*p)) return false;
    result = result * 10 + (*p - '0');
  }
  value = negative ? -result : result;
  return true;
}

// The correctly rounded value of an INTEGER or FLOAT form; false for any other text and where
// std::from_chars reports a range error. `value` changes only on success.
bool plain_double(std::string_view text, double& value);

// The same for a text already taken apart by scan_decimal.
bool scanned_double(std::string_view text, const DecimalScan& scan, double& value);

// The value of a scan of INTEGER form.
inline std::int64_t scanned_int64(const DecimalScan& scan) {
  const auto magnitude = static_cast<std::int64_t>(scan.mantissa);
  return scan.negative ? -magnitude : magnitude;
}

// Whether strtoll/strtod could consume anything of a text starting with `first`.
bool may_start_number(char first);

}  // namespace pelto
