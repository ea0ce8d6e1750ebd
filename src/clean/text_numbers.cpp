// Text to number through strtoll/strtod with the checks std::stoll and std::stod make.
#include "clean/text_numbers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace pelto {

namespace {

template <class Number, class Parse>
std::optional<ParsedNumber<Number>> parse_prefix(const std::string& text, Parse parse) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const int saved_errno = errno;
  errno = 0;
  const Number value = parse(begin, &end);
  const bool out_of_range = errno == ERANGE;
  errno = saved_errno;
  if (end == begin || out_of_range) return std::nullopt;
  return ParsedNumber<Number>{value, static_cast<std::size_t>(end - begin)};
}

template <class Number>
std::optional<Number> whole(const std::optional<ParsedNumber<Number>>& parsed,
                            const std::string& text) {
  if (!parsed || parsed->consumed != text.size()) return std::nullopt;
  return parsed->value;
}

}  // namespace

std::optional<ParsedNumber<std::int64_t>> parse_int64_prefix(const std::string& text) {
  return parse_prefix<std::int64_t>(
      text, [](const char* begin, char** end) { return std::strtoll(begin, end, 10); });
}

std::optional<ParsedNumber<double>> parse_double_prefix(const std::string& text) {
  return parse_prefix<double>(
      text, [](const char* begin, char** end) { return std::strtod(begin, end); });
}

std::optional<std::int64_t> parse_int64_whole(const std::string& text) {
  return whole(parse_int64_prefix(text), text);
}

std::optional<double> parse_double_whole(const std::string& text) {
  return whole(parse_double_prefix(text), text);
}

namespace {

// The printf text, exactly rounded (through std::to_chars).
std::string fixed_text_exact(double value) {
  char buffer[400];  // the largest double has 309 integer digits
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, end.ptr);
}

}  // namespace

std::string fixed_text(double value) {
  // Below 2^40 millionths the product value * 1e6 is within 2^-13 of the exact one, so away
  // from a half it rounds to the same whole number of millionths as the exact value does.
  const double magnitude = std::fabs(value);
  const double millionths = magnitude * 1e6;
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

}  // namespace pelto
