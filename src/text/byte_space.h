// White space as bytes: the C library's isspace (of the classic locale, and of the process's
// locale where the C functions read it) and the smaller set strip_whitespace removes. The
// package's Unicode white space is text_strip's.
#pragma once

#include <array>
#include <cctype>
#include <string_view>

namespace pelto {

// isspace of the classic locale: space, \t, \n, \v, \f, \r.
constexpr bool is_ascii_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text without leading and trailing ASCII white space. Inline: every value parser starts
// with it.
inline std::string_view trim_ascii_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_ascii_space(text[begin])) ++begin;
  while (end > begin && is_ascii_space(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Whether every byte is ASCII white space (an empty text included): such a cell holds no
// value to convert and reads as a null, not as a failure.
inline bool is_blank(std::string_view text) {
  return trim_ascii_space(text).empty();
}

// isspace under the process's character-type locale: what strtoll and strtod skip, and what
// the header trimming removes.
inline bool is_locale_space(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// What strip_whitespace removes at both ends: space, \t, \n, \r; a vertical tab or form feed
// stays.
constexpr std::array<char, 4> kStripBytes = {' ', '\t', '\n', '\r'};

constexpr bool is_strip_space(char c) {
  for (const char byte : kStripBytes) {
    if (c == byte) return true;
  }
  return false;
}

}  // namespace pelto
