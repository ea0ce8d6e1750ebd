// Columns named by the package's operations: an unknown name is an error of its own kind, so
// Python sees a KeyError naming it, and the errors of value conversions name column and row.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/frame.h"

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

// "column 'price', row 7: " - the start of every message about one cell.
std::string cell_place(const std::string& column, std::uint64_t row);

// "column 'x' is int64, not text": for operations that read text only.
[[noreturn]] void throw_not_text(const Column& column);

// Whether every byte is ASCII white space (an empty text included): such a cell holds no
// value to convert and reads as a null, not as a failure.
bool is_blank(std::string_view text);

// The text without leading and trailing ASCII white space (space, \t, \n, \v, \f, \r).
std::string_view trim_ascii_space(std::string_view text);

}  // namespace pelto
