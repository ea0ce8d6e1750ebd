// Numbers read by the C library, strtoll (base 10) and strtod under the process's locale: the
// one call every slow path makes, and the range rules its callers apply to it.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace pelto {

// One conversion of a NUL-terminated text: the value, the bytes read (leading white space
// included; 0 when no number starts the text) and whether the C library reported a range
// error. errno is left as the caller had it.
template <class Number>
struct CLibraryRead {
  Number value;
  std::size_t consumed;
  bool out_of_range;

  bool read_any() const { return consumed != 0; }
  bool read_all(const char* text) const { return consumed != 0 && text[consumed] == '\0'; }
};

// Inline: the reader's inference calls them for every field that starts like a number and is
// not one (a date, a time).
template <class Number, class Convert>
CLibraryRead<Number> c_library_read(const char* text, Convert convert) {
  char* end = nullptr;
  const int saved_errno = errno;
  errno = 0;
  const Number value = convert(text, &end);
  const bool out_of_range = errno == ERANGE;
  errno = saved_errno;
  return {value, static_cast<std::size_t>(end - text), out_of_range};
}

inline CLibraryRead<std::int64_t> strtoll_read(const char* text) {
  return c_library_read<std::int64_t>(
      text, [](const char* begin, char** end) { return std::strtoll(begin, end, 10); });
}

inline CLibraryRead<double> strtod_read(const char* text) {
  return c_library_read<double>(
      text, [](const char* begin, char** end) { return std::strtod(begin, end); });
}

// The rule of std::stoll and std::stod (casts and fills) and of the reader's integers: a number
// was read and no range error reported; a subnormal double or an underflow is no value.
template <class Number>
bool in_range(const CLibraryRead<Number>& read) {
  return read.read_any() && !read.out_of_range;
}

// The reader's rule for doubles: only an overflow loses the value; a subnormal result, which
// the C library also flags, keeps it.
bool double_in_read_range(const CLibraryRead<double>& read);

}  // namespace pelto
