// Fixed messages of the CSV reader's errors (all raised as std::runtime_error). The file's own
// failures (cannot open or read it, it changed meanwhile) are io's (io/io_errors.h).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "io/input_error.h"
#include "io/io_errors.h"

namespace pelto {

inline constexpr const char* kUnterminatedQuote = "Unterminated quoted CSV record";
inline constexpr const char* kEmptyColumnName = "CSV header contains an empty column name";
inline constexpr const char* kDuplicateColumnName = "Duplicate column name: ";

// A fault of the input at a place in it: a std::runtime_error with the reader's message, so
// callers that only know the message see what they always saw, and the byte offset (into the
// input the reader was given) where the fault is, for callers that name the line. Where the
// offset is not known yet, a caller that knows more fills it in.
class CsvInputError : public std::runtime_error {
 public:
  CsvInputError(const std::string& what, std::optional<std::uint64_t> offset)
      : std::runtime_error(what), offset_(offset) {}
  const std::optional<std::uint64_t>& offset() const { return offset_; }

 private:
  std::optional<std::uint64_t> offset_;
};

inline std::string skipped_every_line(std::uint64_t skip_rows, std::uint64_t lines) {
  return "skip_rows=" + std::to_string(skip_rows) + " leaves nothing to read: the file has " +
         std::to_string(lines) + (lines == 1 ? " line" : " lines");
}

}  // namespace pelto
