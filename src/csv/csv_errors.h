// Fixed messages of the CSV reader's errors (all raised as std::runtime_error). The file's own
// failures (cannot open or read it, it changed meanwhile) are io's (io/io_errors.h).
#pragma once

#include "io/io_errors.h"

namespace pelto {

inline constexpr const char* kUnterminatedQuote = "Unterminated quoted CSV record";
inline constexpr const char* kEmptyColumnName = "CSV header contains an empty column name";
inline constexpr const char* kDuplicateColumnName = "Duplicate column name: ";

}  // namespace pelto
