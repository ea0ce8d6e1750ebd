// Text to number with the results of std::stoll and std::stod: plain decimal texts through
// the reader's fast paths, every other form through strtoll/strtod with the checks std::stoll
// and std::stod make.
#include "clean/text_numbers.h"

#include "csv/read/decimal_text.h"
#include "text/byte_space.h"
#include "text/c_library_numbers.h"
#include "text/digits.h"

namespace pelto {

namespace {

template <class Number>
std::optional<ParsedNumber<Number>> stod_rule_number(const CLibraryRead<Number>& read) {
  if (!in_range(read)) return std::nullopt;
  return ParsedNumber<Number>{read.value, read.consumed};
}

template <class Number>
std::optional<ParsedNumber<Number>> whole_text(Number value, const std::string& text) {
  return ParsedNumber<Number>{value, text.size()};
}

// Whether strtoll could read anything from a text starting with `first`: white space, a sign
// or a digit. Anything else ("NA", "null", a letter) is no number, without a library call.
bool may_start_integer(char first) {
  return is_digit(first) || first == '-' || first == '+' || is_locale_space(first);
}

template <class Number>
std::optional<Number> whole(const std::optional<ParsedNumber<Number>>& parsed,
                            const std::string& text) {
  if (!parsed || parsed->consumed != text.size()) return std::nullopt;
  return parsed->value;
}

}  // namespace

std::optional<ParsedNumber<std::int64_t>> parse_int64_prefix(const std::string& text) {
  if (text.empty() || !may_start_integer(text.front())) return std::nullopt;
  if (std::int64_t value = 0; plain_int64(text, value)) return whole_text(value, text);
  return stod_rule_number(strtoll_read(text.c_str()));
}

std::optional<ParsedNumber<double>> parse_double_prefix(const std::string& text) {
  if (text.empty() || !may_start_number(text.front())) return std::nullopt;
  const DecimalScan scan = scan_decimal(text);
  if (double value = 0.0; scanned_double(text, scan, value) && is_plain_result(value, scan)) {
    return whole_text(value, text);
  }
  return stod_rule_number(strtod_read(text.c_str()));
}

std::optional<std::int64_t> parse_int64_whole(const std::string& text) {
  return whole(parse_int64_prefix(text), text);
}

std::optional<double> parse_double_whole(const std::string& text) {
  return whole(parse_double_prefix(text), text);
}

}  // namespace pelto
