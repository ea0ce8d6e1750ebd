// The decimal digit, '0' to '9' whatever the locale: the one every reader of numbers, dates,
// patterns and replacement groups tests.
#pragma once

namespace pelto {

constexpr bool is_digit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

}  // namespace pelto
