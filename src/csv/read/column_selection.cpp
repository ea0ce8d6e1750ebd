// Column names, usecols and the types of the selected columns.
#include "csv/read/column_selection.h"

#include <algorithm>
#include <stdexcept>

#include "core/frame.h"

namespace pelto {

// Turns header names or a first record's width into column names, resolves the requested names to
// field positions, and looks up a type for each position. A selection's names and positions grow
// in step, so one index describes the same result column in both. An unknown name travels inside
// the selection until throw_if_missing raises it.
std::vector<std::string> generated_names(std::size_t width) {
  std::vector<std::string> names;
  names.reserve(width);
  for (std::size_t i = 0; i < width; ++i) names.push_back("col_" + std::to_string(i));
  return names;
}

std::vector<std::string> column_names(bool has_header, std::vector<std::string> header_names,
                                      std::optional<std::size_t> first_width) {
  if (has_header) return header_names;
  return first_width ? generated_names(*first_width) : std::vector<std::string>{};
}

void ColumnSelection::throw_if_missing() const {
  if (missing) throw std::runtime_error(kColumnNotFound + *missing);
}

ColumnSelection select_columns(const std::vector<std::string>& names,
                               const std::optional<std::vector<std::string>>& usecols) {
  ColumnSelection selection;
  const auto add = [&](std::size_t position) {
    selection.names.push_back(names[position]);
    selection.positions.push_back(position);
  };
  if (!usecols) {
    for (std::size_t position = 0; position < names.size(); ++position) add(position);
    return selection;
  }
  // An empty list selects no columns, unlike an absent one, which selects them all.
  for (const std::string& wanted : *usecols) {
    // With names a, b, a, the request b, a, b gives positions 1, 0, 1.
    const auto found = std::find(names.begin(), names.end(), wanted);
    // A fresh selection drops the columns already added.
    if (found == names.end()) return ColumnSelection{{}, {}, wanted};
    add(static_cast<std::size_t>(found - names.begin()));
  }
  return selection;
}

std::vector<DType> selected_types(const std::vector<DType>& folded,
                                  const std::vector<std::size_t>& positions) {
  std::vector<DType> types;
  types.reserve(positions.size());
  for (const std::size_t position : positions) {
    // The bounds test guards short records: with two folded types, position 4 becomes NULL_TYPE,
    // then STRING.
    types.push_back(settled_type(position < folded.size() ? folded[position] : DType::NULL_TYPE));
  }
  return types;
}

}  // namespace pelto
