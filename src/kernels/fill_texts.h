// Filling the nulls of a text column, written once over TextCells and a sink.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/cancellation.h"
#include "kernels/text_cells.h"

namespace pelto {

// Every cell into the sink (kept as it is), with `fill` in place of each null.
template <TextCells Cells, class Sink>
void fill_null_texts(const Cells& cells, std::string_view fill, Sink& sink) {
  for (std::size_t row = 0; row < cells.size(); ++row) {
    if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
    if (cells.is_null(row)) {
      sink.append(fill);
    } else {
      sink.append_same(row, cells.text(row));
    }
  }
}

}  // namespace pelto
