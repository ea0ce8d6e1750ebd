// One cell of a table and its fixed text form.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "text/bool_text.h"

namespace pelto {

// The null: the only way to say that a cell is missing.
using NoValue = std::monostate;

// Alternatives in a fixed order; code reads them with std::visit and Overloaded
// (core/overloaded.h), never by switching on the index.
using CellValue = std::variant<NoValue, std::string, std::int64_t, double, bool>;

enum CellIndex : std::size_t {
  CELL_NONE = 0,
  CELL_STRING = 1,
  CELL_INT64 = 2,
  CELL_FLOAT64 = 3,
  CELL_BOOL = 4,
};

// Decimal digits with a leading '-' for negatives.
std::string int64_text(std::int64_t value);
// printf "%f": fixed notation, six decimals; nan/inf/-inf as printf spells them.
std::string double_text(double value);
inline std::string bool_text(bool value) {
  return std::string(bool_word(value));
}

// The text form of any cell; the null gives the empty string.
std::string value_text(const CellValue& value);

}  // namespace pelto
