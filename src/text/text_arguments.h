// The arguments of the text operations read once for every storage: the pattern and its
// replacement, the strip set, the names of extracted columns and the checks of split's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "text/text_pattern.h"
#include "text/text_replacement.h"
#include "text/text_strip.h"

namespace pelto {

// The columns named, or every text column when there is no list.
using TextColumns = std::optional<std::vector<std::string>>;

// A regular expression in Python's syntax, or a literal text; PatternError for a bad one.
TextPattern pattern_of(const std::string& pattern, bool regex);
// A template in re.sub's syntax for a regular expression, else a literal text.
TextReplacement replacement_of(const std::string& replacement, const TextPattern& pattern,
                               bool regex);
// Python's white space without `characters`, else those code points.
TextStrip strip_of(const std::optional<std::string>& characters);

// The names of extract's new columns: `into` when given (one name per group), else each
// group's name, else <column>_<group number>. std::invalid_argument for a pattern without
// groups or an `into` of another length.
std::vector<std::string> extracted_names(const TextPattern& pattern, const std::string& column,
                                         const std::vector<std::string>& into);

// std::invalid_argument when `into` is empty or `separator` is.
void check_split(const std::string& separator, const std::vector<std::string>& into);

}  // namespace pelto
