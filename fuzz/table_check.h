// A frame read by the reader against the plain reading of the same bytes.
#pragma once

#include <string>

#include "core/frame.h"
#include "fuzz_support.h"
#include "plain_csv.h"

namespace pelto::fuzz {

// Walks both tables column by column: the column count first, then name, type, row count, null
// mask and cells. Messages about a column carry its name, and a differing cell also gives its row
// and both values.
inline void expect_same_table(const Frame& frame, const plain::PlainTable& expected) {
  check(frame.num_cols() == expected.columns.size(), "column count");
  for (std::size_t c = 0; c < frame.num_cols(); ++c) {
    const Column& column = frame.column(c);
    const plain::PlainColumn& want = expected.columns[c];
    check(column.name() == want.name, "name", want.name);
    check(column.dtype() == want.type, "type of", want.name);
    // Has to come before the row loop, which runs to want.cells.size() and reads the column at
    // each of those rows.
    check(column.size() == want.cells.size(), "row count of", want.name);
    column.assert_type_consistency();
    for (std::size_t r = 0; r < want.cells.size(); ++r) {
      const CellValue got = column.at(r);
      check(column.is_null(r) == (want.cells[r].index() == CELL_NONE), "null mask of", want.name);
      if (!fuzz::same_cell(got, want.cells[r])) {
        fuzz::fail("cell of " + want.name + " row " + std::to_string(r),
                   fuzz::describe(got) + " vs " + fuzz::describe(want.cells[r]));
      }
    }
  }
}

}  // namespace pelto::fuzz
