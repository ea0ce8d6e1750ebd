// How a read names and selects its columns, written once for every read mode (whole file,
// threads, byte ranges for Dask): header names or generated ones, usecols, and the types the
// selected columns take from types folded per field position.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/dtype.h"

namespace pelto {

// The names of a read without a header: col_0, col_1, ... for a first record of `width` fields.
std::vector<std::string> generated_names(std::size_t width);

// The column names of a read: the header's with a header, otherwise generated from the first
// non-blank record's width (none without such a record).
std::vector<std::string> column_names(bool has_header, std::vector<std::string> header_names,
                                      std::optional<std::size_t> first_width);

struct ColumnSelection {
  std::vector<std::string> names;      // of the result's columns, in result order
  std::vector<std::size_t> positions;  // field position of each, in result order; may repeat
  // The first usecols name without a column; nothing is selected then. A whole-file read
  // reports it only after reading, so it is kept here rather than thrown.
  std::optional<std::string> missing;

  // Throws std::runtime_error "Column not found: <name>" for `missing`.
  void throw_if_missing() const;
};

// Every column in file order, or the usecols names in their order, each found at the first
// column of exactly that name (a name may be chosen twice).
ColumnSelection select_columns(const std::vector<std::string>& names,
                               const std::optional<std::vector<std::string>>& usecols);

// The type a column takes from the type folded over its fields: NULL_TYPE (no value seen)
// reads as STRING.
inline DType settled_type(DType folded) {
  return folded == DType::NULL_TYPE ? DType::STRING : folded;
}

// The settled type of each selected position from types folded per field position; a
// position past every record has seen no value.
std::vector<DType> selected_types(const std::vector<DType>& folded,
                                  const std::vector<std::size_t>& positions);

}  // namespace pelto
