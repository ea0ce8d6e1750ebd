// Whole-text replacement, written once over TextCells and a sink: each cell equal to a key
// takes its replacement (a text or a null), and a replacement for nulls may fill them.
#pragma once

#include <optional>
#include <string_view>
#include <unordered_map>

#include "core/cancellation.h"
#include "kernels/text_cells.h"

namespace pelto {

// What a matched cell becomes: `text`, or a null.
struct TextSwap {
  bool to_null = false;
  std::string_view text;
};

// The replacements of one column. Texts are viewed, not copied: their owner outlives this.
class TextSwaps {
 public:
  // The first replacement given for a text is kept.
  void add(std::string_view from, TextSwap to) { by_text_.emplace(from, to); }
  void add_for_null(TextSwap to) { for_null_ = to; }

  bool empty() const { return by_text_.empty() && !for_null_; }
  // The replacement of a cell, or null when it stays.
  template <TextCells Cells>
  const TextSwap* find(const Cells& cells, std::size_t row) const {
    if (cells.is_null(row)) return for_null_ ? &*for_null_ : nullptr;
    if (by_text_.empty()) return nullptr;
    const auto found = by_text_.find(std::string_view(cells.text(row)));
    return found == by_text_.end() ? nullptr : &found->second;
  }

 private:
  std::unordered_map<std::string_view, TextSwap> by_text_;
  std::optional<TextSwap> for_null_;
};

// The cells with their replacements into the sink (the others kept as they are); false, with
// nothing written, when no cell has one, so that a caller keeps the column as it is.
template <TextCells Cells, class Sink>
bool replace_texts(const Cells& cells, const TextSwaps& swaps, Sink& sink) {
  if (swaps.empty()) return false;
  std::size_t first = 0;
  for (; first < cells.size(); ++first) {
    if (first % kRowsBetweenChecks == 0) throw_if_cancelled();
    if (swaps.find(cells, first) != nullptr) break;
  }
  if (first == cells.size()) return false;
  for (std::size_t row = 0; row < cells.size(); ++row) {
    if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
    const TextSwap* swap = row < first ? nullptr : swaps.find(cells, row);
    if (swap == nullptr) {
      if (cells.is_null(row)) {
        sink.append_null();
      } else {
        sink.append_same(row, cells.text(row));
      }
    } else if (swap->to_null) {
      sink.append_null();
    } else {
      sink.append(swap->text);
    }
  }
  return true;
}

}  // namespace pelto
