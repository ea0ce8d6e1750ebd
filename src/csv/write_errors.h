// Fixed messages of the CSV writer's errors and the one way a failed system call is reported.
#pragma once

#include <string>
#include <system_error>

namespace pelto {

inline constexpr const char* kCannotWriteFile = "Cannot write file: ";
inline constexpr const char* kBadWriteDelimiter =
    "CSV delimiter cannot be a double quote, CR or LF";
inline constexpr const char* kUnequalColumnLengths =
    "Cannot write a frame whose columns differ in length";

// what() reads "Cannot write file: <label>: <reason>"; code() keeps the errno, so callers can
// tell a full disk from a missing directory.
[[noreturn]] inline void throw_write_error(int error_number, const std::string& label) {
  throw std::system_error(error_number, std::generic_category(), kCannotWriteFile + label);
}

}  // namespace pelto
