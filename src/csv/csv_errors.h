// Fixed messages of the CSV reader's errors (all raised as std::runtime_error).
#pragma once

namespace pelto {

inline constexpr const char* kCannotOpenFile = "Cannot open file: ";
inline constexpr const char* kCannotReadFile = "Cannot read file: ";
inline constexpr const char* kUnterminatedQuote = "Unterminated quoted CSV record";
inline constexpr const char* kEmptyColumnName = "CSV header contains an empty column name";
inline constexpr const char* kDuplicateColumnName = "Duplicate column name: ";
// A regular file is read more than once; it must not change in between.
inline constexpr const char* kFileChanged = "CSV file changed while it was being read";

}  // namespace pelto
