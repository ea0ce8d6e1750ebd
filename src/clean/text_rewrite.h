// strip_whitespace and normalize_case: rewrite each value of the selected STRING columns.
#pragma once

#include <string>

#include "clean/subset.h"
#include "core/frame.h"

namespace pelto {

inline constexpr const char* kCaseInvalid = "case must be 'lower', 'upper', or 'title'";

// Removes leading and trailing space, tab, line feed and carriage return (not vertical tab
// or form feed). Columns of other types, selected or not, are copied whole.
Frame strip_whitespace(const Frame& frame, const Subset& subset);

// case_type is "lower", "upper" or "title" (exact); bytes go through tolower/toupper of the
// current locale. Title case upper-cases a letter after white space, '-', '.', '/', '_' or
// the start, and lower-cases every other letter. Throws std::invalid_argument kCaseInvalid
// for another case_type, after the subset is resolved.
Frame normalize_case(const Frame& frame, const Subset& subset, const std::string& case_type);

// A STRING column with its ASCII letters in lower (or upper) case and every other byte kept,
// whatever the locale: the package's Unicode case change takes it for columns of ASCII text.
Column ascii_case_column(const Column& column, bool upper);

}  // namespace pelto
