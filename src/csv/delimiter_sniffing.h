// Choosing the delimiter of a file from its first records, for files whose dialect the user
// does not know (exports with semicolons, tabs or pipes).
#pragma once

#include <string_view>

namespace pelto {

// The candidates, in the order that breaks ties.
inline constexpr std::string_view kDelimiterCandidates = ",;\t|";

// How many records the choice looks at.
inline constexpr std::size_t kSniffedRecords = 50;

// Of the candidates, the one that splits the first non-blank records of `head` into the same
// number of fields (above one) most often; a comma when none splits any record. `head` is the
// start of the data; when `whole` is false its last record may be cut and is not looked at.
char sniff_delimiter(std::string_view head, bool whole);

}  // namespace pelto
