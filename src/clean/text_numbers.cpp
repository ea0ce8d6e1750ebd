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

}  // namespace pelto
