// The text operations' arguments and their errors, shared by the module's frames and the
// package's table.
#include "text/text_arguments.h"

#include <stdexcept>

namespace pelto {

// Turns the raw arguments of the text operations into pattern, replacement and strip objects, and
// rejects unusable column lists or separators with std::invalid_argument. The same `regex` flag
// has to go to pattern_of and replacement_of, since a template's group references are checked
// against the pattern and a literal pattern has no groups.
TextPattern pattern_of(const std::string& pattern, bool regex) {
  return regex ? TextPattern::regex(pattern) : TextPattern::literal(pattern);
}

TextReplacement replacement_of(const std::string& replacement, const TextPattern& pattern,
                               bool regex) {
  return regex ? TextReplacement::python_template(replacement, pattern)
               : TextReplacement::literal(replacement);
}

TextStrip strip_of(const std::optional<std::string>& characters) {
  // Only a missing value picks white space; an empty string still goes in as a set of characters.
  return characters ? TextStrip(*characters) : TextStrip();
}

std::vector<std::string> extracted_names(const TextPattern& pattern, const std::string& column,
                                         const std::vector<std::string>& into) {
  const auto groups = static_cast<std::size_t>(pattern.group_count());
  if (groups == 0) {
    throw std::invalid_argument("pattern '" + pattern.text() + "' has no groups to extract");
  }
  if (!into.empty() && into.size() != groups) {
    throw std::invalid_argument("into names " + std::to_string(into.size()) +
                                " columns; pattern '" + pattern.text() + "' has " +
                                std::to_string(groups) + " groups");
  }
  if (!into.empty()) return into;
  std::vector<std::string> names;
  const auto group_names = pattern.group_names();
  // Group 0 is the whole match, so names start at 1: for column "d", (?P<y>a)(b) gives "y" and
  // "d_2".
  for (std::size_t g = 1; g <= groups; ++g) {
    names.push_back(group_names[g].empty() ? column + "_" + std::to_string(g) : group_names[g]);
  }
  return names;
}

void check_split(const std::string& separator, const std::vector<std::string>& into) {
  if (into.empty()) throw std::invalid_argument("into must name at least one column");
  if (separator.empty()) throw std::invalid_argument("separator cannot be empty");
}

}  // namespace pelto
