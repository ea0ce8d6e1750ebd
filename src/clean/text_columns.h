// The package's text operations on a frame's string columns: Unicode case, strip and
// normalization, pattern replacement, extraction and splitting. Invalid UTF-8 in a cell
// throws std::invalid_argument naming column and row; an unknown column UnknownColumn; a
// column that is not text, or a bad argument, std::invalid_argument; a bad pattern
// PatternError.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/frame.h"
#include "text/text_arguments.h"
#include "text/unicode_case.h"

namespace pelto {

Frame change_text_case(const Frame& frame, const TextColumns& columns, TextCase text_case);
// Python's white space without `characters`, else those code points.
Frame strip_text(const Frame& frame, const TextColumns& columns,
                 const std::optional<std::string>& characters);
Frame normalize_text(const Frame& frame, const TextColumns& columns, const std::string& form);
Frame replace_text(const Frame& frame, const std::vector<std::string>& columns,
                   const std::string& pattern, const std::string& replacement, bool regex);

// New string columns, not yet in any frame: the groups of `pattern`'s first match in each
// cell, named by `into` when given (one name per group), else by the group's name, else
// <column>_<group number>.
std::vector<Column> extract_text(const Frame& frame, const std::string& column,
                                 const std::string& pattern, const std::vector<std::string>& into);
// New string columns named `into`: the parts of each cell cut at `separator`.
std::vector<Column> split_text(const Frame& frame, const std::string& column,
                               const std::string& separator, const std::vector<std::string>& into,
                               bool regex);

}  // namespace pelto
