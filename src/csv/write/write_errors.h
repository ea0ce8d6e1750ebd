// Fixed messages of the CSV writer's own errors; failed writes are io's (io/io_errors.h).
#pragma once

#include "io/io_errors.h"

namespace pelto {

inline constexpr const char* kBadWriteDelimiter =
    "CSV delimiter cannot be a double quote, CR or LF";
inline constexpr const char* kUnequalColumnLengths =
    "Cannot write a frame whose columns differ in length";

}  // namespace pelto
