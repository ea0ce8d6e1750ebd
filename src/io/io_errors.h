// Fixed messages of failed file reads and writes, and the one way a failed write is reported.
#pragma once

#include <string>
#include <system_error>

namespace pelto {

inline constexpr const char* kCannotOpenFile = "Cannot open file: ";
inline constexpr const char* kCannotReadFile = "Cannot read file: ";
// A regular file is read more than once; it must not change in between.
inline constexpr const char* kFileChanged = "CSV file changed while it was being read";
inline constexpr const char* kCannotWriteFile = "Cannot write file: ";

// what() reads "Cannot write file: <label>: <reason>"; code() keeps the errno, so callers can
// tell a full disk from a missing directory.
[[noreturn]] inline void throw_write_error(int error_number, const std::string& label) {
  throw std::system_error(error_number, std::generic_category(), kCannotWriteFile + label);
}

}  // namespace pelto
