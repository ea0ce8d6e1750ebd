// The number's text is checked and rewritten in one walk into the plain decimal form, which
// the strict reader turns into a correctly rounded double; percent shifts the exponent, so
// 0.1% is the double nearest 0.001, not 0.1 / 100.
#include "clean/number_text.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "clean/named_columns.h"
#include "clean/strict_text.h"
#include "text/digits.h"

namespace pelto {

namespace {

// Reads formatted text such as "$1,234.50" or "(5%)" into a double and, when it is digits only and
// fits, an int64. read has rewrite peel off the outer marks by shrinking a string_view and copy
// the digits into normal_ in plain form; the strict converters then see normal_ alone. That buffer
// is reused by each call, so one reader cannot serve two threads at once. The format must have
// passed check_number_format first: an empty decimal mark would match any text.
constexpr std::string_view kCurrencies[] = {"$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5"};
// Capping at each digit keeps a long exponent from overflowing the int64, and leaves room for the
// 2 that percent takes off.
constexpr std::int64_t kExponentCap = 100000;  // far past any double, small enough to add to

bool take_prefix(std::string_view& text, std::string_view prefix) {
  if (prefix.empty() || !text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

bool take_currency_prefix(std::string_view& text) {
  for (const auto symbol : kCurrencies) {
    if (take_prefix(text, symbol)) {
      text = trim_ascii_space(text);
      return true;
    }
  }
  return false;
}

bool take_currency_suffix(std::string_view& text) {
  for (const auto symbol : kCurrencies) {
    if (text.ends_with(symbol)) {
      text = trim_ascii_space(text.substr(0, text.size() - symbol.size()));
      return true;
    }
  }
  return false;
}

// Accounting parentheses around the number: "(12.00)".
bool take_parentheses(std::string_view& text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
  text = trim_ascii_space(text.substr(1, text.size() - 2));
  return true;
}

// Leaves `negative` untouched when there is no sign. Space after the sign is dropped, so "- 5"
// reads as -5.
bool take_sign(std::string_view& text, bool& negative) {
  if (text.empty() || (text.front() != '-' && text.front() != '+')) return false;
  negative = text.front() == '-';
  text = trim_ascii_space(text.substr(1));
  return true;
}

std::size_t digit_run(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && is_digit(text[end])) ++end;
  return end - from;
}

}  // namespace

void check_number_format(const NumberFormat& format) {
  // Tested first, so an empty thousands separator, which is allowed, cannot be reported below as
  // equal to the decimal mark.
  if (format.decimal.empty()) throw std::invalid_argument("the decimal mark must not be empty");
  if (format.thousands == format.decimal) {
    throw std::invalid_argument("the thousands separator and the decimal mark must differ");
  }
  for (const auto& mark : {format.thousands, format.decimal}) {
    if (std::any_of(mark.begin(), mark.end(),
                    [](char c) { return is_digit(c) || c == '-' || c == '+'; })) {
      throw std::invalid_argument("separators must not hold digits or signs");
    }
  }
}

bool NumberReader::read(std::string_view text, NumberValue& number) {
  bool whole = false;
  if (!rewrite(text, whole)) return false;
  number.is_whole = false;
  // Whole digits too large for int64, such as 9223372036854775808, leave is_whole false and are
  // read as a double instead.
  if (whole) {
    if (const auto value = strict_int64(normal_)) {
      number.whole = *value;
      number.is_whole = true;
    }
  }
  number.value = number.is_whole ? static_cast<double>(number.whole) : decimal_form_value(normal_);
  // Beyond the double range is no number, as the reader types such a field.
  return std::isfinite(number.value);
}

bool NumberReader::accepts(std::string_view text) {
  bool whole = false;
  return rewrite(text, whole);
}

bool NumberReader::rewrite(std::string_view text, bool& whole) {
  text = trim_ascii_space(text);
  bool currency = false;
  bool parenthesized = take_parentheses(text);
  if (!parenthesized) {
    // "$(5.00)" is written as often as "($5.00)".
    std::string_view inside = text;
    // Works on a copy, so "$5.00", which has the symbol but no parentheses, keeps its symbol for
    // the later currency steps.
    if (take_currency_prefix(inside) && take_parentheses(inside)) {
      text = inside;
      currency = parenthesized = true;
    }
  }
  bool percent = false;
  // Percent comes off before the currency suffix, so "5$%" is read while "5%$" is not: there the
  // '%' is left over and fails the end check.
  if (!text.empty() && text.back() == '%') {
    percent = true;
    text = trim_ascii_space(text.substr(0, text.size() - 1));
  }
  // One symbol at most is taken: in "$5€" the suffix goes first, the '$' stays, and no digits are
  // found at the start.
  if (!currency) currency = take_currency_suffix(text);
  bool negative = false;
  bool signed_ = take_sign(text, negative);
  if (!currency) currency = take_currency_prefix(text);
  // A sign may also follow the symbol, as in "$-5". With "-$-5" the first sign is already taken,
  // so the second stays in the text and the read fails.
  if (!signed_ && currency && !text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    signed_ = true;
    text.remove_prefix(1);
  }
  if (parenthesized) {
    if (signed_) return false;
    negative = true;
  }

  normal_.clear();
  if (negative) normal_ += '-';
  // Integer part: plain digits, or a group of 1-3 digits and thousands-separated threes.
  std::size_t at = digit_run(text, 0);
  normal_.append(text.data(), at);
  // An empty separator must be kept out here, since starts_with would match it at every position.
  if (at > 0 && !format_.thousands.empty() && text.substr(at).starts_with(format_.thousands)) {
    if (at > 3) return false;
    // For "1,234,567" `at` goes 1, 5, 9. A run of any other length, as in "1,23" or "1,2345",
    // rejects the text.
    while (text.substr(at).starts_with(format_.thousands)) {
      const std::size_t group = at + format_.thousands.size();
      if (digit_run(text, group) != 3) return false;
      normal_.append(text.data() + group, 3);
      at = group + 3;
    }
  }
  // normal_ holds just the optional '-' and the integer digits at this point, so its size gives
  // their count without the separators.
  const std::size_t integer_digits = normal_.size() - (negative ? 1 : 0);
  whole = true;
  std::size_t fraction_digits = 0;
  if (text.substr(at).starts_with(format_.decimal)) {
    whole = false;
    at += format_.decimal.size();
    fraction_digits = digit_run(text, at);
    normal_ += '.';
    normal_.append(text.data() + at, fraction_digits);
    at += fraction_digits;
  }
  // One side of the decimal mark may be empty, as in ".5" or "5.", but not both.
  if (integer_digits + fraction_digits == 0) return false;
  std::int64_t exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    whole = false;
    std::size_t digits_at = at + 1;
    bool negative_exponent = false;
    if (digits_at < text.size() && (text[digits_at] == '+' || text[digits_at] == '-')) {
      negative_exponent = text[digits_at++] == '-';
    }
    const std::size_t exponent_digits = digit_run(text, digits_at);
    if (exponent_digits == 0) return false;
    for (std::size_t i = digits_at; i < digits_at + exponent_digits; ++i) {
      exponent = std::min(kExponentCap, exponent * 10 + (text[i] - '0'));
    }
    if (negative_exponent) exponent = -exponent;
    at = digits_at + exponent_digits;
  }
  // Whatever the steps above did not consume, such as a stray letter or inner space, makes the
  // text no number.
  if (at != text.size()) return false;
  if (percent) {
    whole = false;
    exponent -= 2;
  }
  // The percent shift is merged with a written exponent: "12%" becomes "12e-2", while "1e2%"
  // cancels to plain "1", still not whole.
  if (exponent != 0) normal_.append("e").append(std::to_string(exponent));
  return true;
}

}  // namespace pelto
