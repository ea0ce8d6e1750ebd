// Building small frames and reading them back for the cleaning transform tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/frame.h"

namespace pelto::clean_test {

// Builds columns from lists of cells, reads them back as cells, and compares cells, columns and
// frames for the tests that include it. frames_equal hands each column pair to cells_are, which
// reads through cells_of and decides with same_cell. The comparisons return an AssertionResult, so
// a failed EXPECT_TRUE names the column and row that differ.
inline Column make_column(std::string name, DType type, const std::vector<CellValue>& cells) {
  Column column(std::move(name), type);
  for (const auto& cell : cells) column.push_back(cell);
  return column;
}

inline std::vector<CellValue> cells_of(const Column& column) {
  std::vector<CellValue> cells;
  for (std::uint64_t i = 0; i < column.size(); ++i) cells.push_back(column.at(i));
  return cells;
}

// Equality of cells that tells NaNs of one sign alike and 0.0 from -0.0.
inline bool same_cell(const CellValue& a, const CellValue& b) {
  if (a.index() != b.index()) return false;
  // Only doubles need special care; for the other alternatives the variant's own equality is
  // enough.
  if (a.index() != CELL_FLOAT64) return a == b;
  const double x = std::get<double>(a);
  const double y = std::get<double>(b);
  // NaN never equals itself under ==, so two NaNs are matched here, and a NaN against a number is
  // a mismatch.
  if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
  // 0.0 == -0.0 is true, hence the extra test of the sign bit.
  return x == y && std::signbit(x) == std::signbit(y);
}

inline ::testing::AssertionResult cells_are(const Column& column,
                                            const std::vector<CellValue>& expected) {
  const auto actual = cells_of(column);
  // Checking the length first keeps expected[i] in range in the loop below.
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << column.name() << ": " << actual.size() << " rows, expected " << expected.size();
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (!same_cell(actual[i], expected[i])) {
      return ::testing::AssertionFailure()
             << column.name() << " row " << i << ": " << value_text(actual[i]) << " (alternative "
             << actual[i].index() << "), expected " << value_text(expected[i]) << " (alternative "
             << expected[i].index() << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// Same names, types, null masks and cells, column by column.
inline ::testing::AssertionResult frames_equal(const Frame& a, const Frame& b) {
  // Equal name lists also mean equal column counts, so b.column(i) exists for each i below.
  if (a.column_names() != b.column_names()) return ::testing::AssertionFailure() << "names differ";
  for (std::uint64_t i = 0; i < a.num_cols(); ++i) {
    const Column& x = a.column(i);
    const Column& y = b.column(i);
    if (x.dtype() != y.dtype())
      return ::testing::AssertionFailure() << x.name() << ": types differ";
    if (x.null_mask() != y.null_mask()) {
      return ::testing::AssertionFailure() << x.name() << ": null masks differ";
    }
    if (auto same = cells_are(x, cells_of(y)); !same) return same;
  }
  return ::testing::AssertionSuccess();
}

// Catches Exception and types derived from it; an exception of another type leaves the function
// and fails the test. Exception cannot be deduced, so callers name it.
template <class Exception, class Call>
std::string message_of(Call call) {
  try {
    call();
  } catch (const Exception& error) {
    return error.what();
  }
  return "no exception";
}

// Building the std::string here fixes the cell's alternative as text, whatever a bare literal
// would convert to.
inline CellValue text(const char* value) {
  return std::string(value);
}
inline CellValue int64(std::int64_t value) {
  return value;
}

}  // namespace pelto::clean_test
