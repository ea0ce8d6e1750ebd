// Column lookup and the shared wording of per-cell errors.
#include "clean/named_columns.h"

#include <algorithm>
#include <unordered_set>

namespace pelto {

// Turns column names into positions for the package's operations and words the errors they share.
// Both named_column_positions overloads stop at the first unknown name with UnknownColumn, so a
// caller gets positions for the whole list or none. Positions may repeat when a name is listed
// twice; first_listings is the step that then picks one entry per column.
std::vector<std::uint64_t> named_column_positions(const Frame& frame,
                                                  const std::vector<std::string>& names) {
  std::vector<std::uint64_t> positions;
  positions.reserve(names.size());
  for (const auto& name : names) {
    if (!frame.has_column(name)) throw UnknownColumn(name);
    positions.push_back(frame.column_index(name));
  }
  return positions;
}

std::optional<std::uint64_t> last_position_of(const std::vector<std::string>& column_names,
                                              const std::string& name) {
  const auto last = std::find(column_names.rbegin(), column_names.rend(), name);
  if (last == column_names.rend()) return std::nullopt;
  // Counting back from rend gives the forward index: for "a" in {a, b, a} the search stops at
  // once, rend - last is 3, and the result is 2.
  return static_cast<std::uint64_t>(column_names.rend() - last - 1);
}

std::vector<std::uint64_t> named_column_positions(const std::vector<std::string>& column_names,
                                                  const std::vector<std::string>& names) {
  std::vector<std::uint64_t> positions;
  positions.reserve(names.size());
  for (const auto& name : names) {
    const std::optional<std::uint64_t> position = last_position_of(column_names, name);
    if (!position) throw UnknownColumn(name);
    positions.push_back(*position);
  }
  return positions;
}

std::vector<std::size_t> first_listings(const std::vector<std::uint64_t>& positions) {
  std::vector<std::size_t> firsts;
  std::unordered_set<std::uint64_t> seen;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    // insert reports false for a position already seen, so {4, 2, 4} gives the indexes {0, 1}:
    // places in the list, not column positions.
    if (seen.insert(positions[i]).second) firsts.push_back(i);
  }
  return firsts;
}

std::string cell_place(const std::string& column, std::uint64_t row) {
  return "column '" + column + "', row " + std::to_string(row) + ": ";
}

void throw_not_text(const Column& column) {
  throw_not_text(column.name(), dtype_name(column.dtype()));
}

void throw_not_text(const std::string& column, const std::string& type_name) {
  throw std::invalid_argument("column '" + column + "' is " + type_name + ", not text");
}

}  // namespace pelto
