// The package's text operations on a TableData: Unicode case, strip and normalization,
// pattern replacement, extraction and splitting, through the same kernels as the module's
// frames. Each returns a new table; columns it does not change, and cells a change leaves as
// they are, share the source's storage. An unknown column throws UnknownColumn; a column that
// is not text, or a bad argument, std::invalid_argument; a bad pattern PatternError.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "table/table_data.h"
#include "text/text_arguments.h"
#include "text/unicode_case.h"

namespace pelto {

TableData change_text_case(const TableData& table, const TextColumns& columns, TextCase text_case);
// Python's white space without `characters`, else those code points.
TableData strip_text(const TableData& table, const TextColumns& columns,
                     const std::optional<std::string>& characters);
TableData normalize_text(const TableData& table, const TextColumns& columns,
                         const std::string& form);
TableData replace_text(const TableData& table, const std::vector<std::string>& columns,
                       const std::string& pattern, const std::string& replacement, bool regex);

// The table with new text columns right after `column` (its last column of that name): the
// groups of `pattern`'s first match in each cell, named by `into` when given, else by the
// group's name, else <column>_<group number>. A new name that another column holds is a
// std::invalid_argument.
TableData extract_text(const TableData& table, const std::string& column,
                       const std::string& pattern, const std::vector<std::string>& into);
// The table with new text columns named `into` after `column`: the parts of each cell cut at
// `separator`; with `drop` they take the column's place.
TableData split_text(const TableData& table, const std::string& column,
                     const std::string& separator, const std::vector<std::string>& into, bool regex,
                     bool drop);

}  // namespace pelto
