// The text cells of either storage, for kernels that pick the storage once per column and
// then run a loop written over TextCells.
#pragma once

#include <variant>

#include "kernels/text_cells.h"

namespace pelto {

// No text (monostate) for a column that holds none.
using AnyTextCells = std::variant<std::monostate, StringVectorCells, TextColumnCells>;

// Calls use(cells) with the typed cells; nothing for monostate.
template <class Use>
void with_text_cells(const AnyTextCells& text, Use&& use) {
  std::visit(
      [&use](const auto& cells) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(cells)>, std::monostate>) use(cells);
      },
      text);
}

}  // namespace pelto
