// Numbers read from text the way std::stoll (base 10) and std::stod read them, without
// exceptions: leading white space and a sign allowed, the longest valid prefix taken; and
// the fixed text of a double without printf.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelto {

template <class Number>
struct ParsedNumber {
  Number value;
  std::size_t consumed;  // bytes read, leading white space included
};

// Empty when no number starts the text or it is out of range (where std::stoll and
// std::stod throw). Reading stops at an embedded NUL byte, as theirs does.
std::optional<ParsedNumber<std::int64_t>> parse_int64_prefix(const std::string& text);
std::optional<ParsedNumber<double>> parse_double_prefix(const std::string& text);

// The same, but nothing may follow the number.
std::optional<std::int64_t> parse_int64_whole(const std::string& text);
std::optional<double> parse_double_whole(const std::string& text);

}  // namespace pelto
