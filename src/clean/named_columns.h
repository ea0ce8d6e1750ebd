// Columns named by the package's operations: an unknown name is an error of its own kind, so
// Python sees a KeyError naming it, and the errors of value conversions name column and row.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame.h"
#include "text/byte_space.h"  // trim_ascii_space and is_blank, for the value readers

namespace pelto {

class UnknownColumn : public std::out_of_range {
 public:
  explicit UnknownColumn(const std::string& name)
      : std::out_of_range(kColumnNotFound + name), name_(name) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// Position of every name, in list order; the first name the frame does not hold throws
// UnknownColumn. A repeated frame name resolves to its last column, as Frame::column does.
std::vector<std::uint64_t> named_column_positions(const Frame& frame,
                                                  const std::vector<std::string>& names);
// The position of the last of `column_names` that is `name`, if any: a repeated name means
// its last column.
std::optional<std::uint64_t> last_position_of(const std::vector<std::string>& column_names,
                                              const std::string& name);
// The same over a table's column names, in column order.
std::vector<std::uint64_t> named_column_positions(const std::vector<std::string>& column_names,
                                                  const std::vector<std::string>& names);

// The indexes of `positions` that list a position for the first time, in order: a column
// named twice is worked on once, with its first entry.
std::vector<std::size_t> first_listings(const std::vector<std::uint64_t>& positions);

// "column 'price', row 7: " - the start of every message about one cell.
std::string cell_place(const std::string& column, std::uint64_t row);

// "column 'x' is int64, not text": for operations that read text only.
[[noreturn]] void throw_not_text(const Column& column);
[[noreturn]] void throw_not_text(const std::string& column, const std::string& type_name);

}  // namespace pelto
