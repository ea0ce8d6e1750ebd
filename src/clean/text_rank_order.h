// Text rows in byte order through the ranks of their distinct values: a column's texts repeat
// (codes, plates, names), so the distinct ones are found by hash and only they are compared;
// the rows then take their places by rank in one counting pass.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <vector>

#include "clean/radix_order.h"
#include "clean/text_hash.h"
#include "kernels/text_cells.h"

namespace pelto {

namespace text_rank_detail {

// Each valued row's distinct text as an id, ids in order of first appearance.
class DistinctTexts {
 public:
  template <TextCells Cells>
  explicit DistinctTexts(const Cells& cells) : ids_(cells.size(), 0), slots_(kFirstSlots) {
    for (std::size_t row = 0; row < cells.size(); ++row) {
      if (!cells.is_null(row)) ids_[row] = id_of(cells.text(row));
    }
  }

  const std::vector<std::string_view>& texts() const { return texts_; }
  std::uint32_t id(std::size_t row) const { return ids_[row]; }

 private:
  static constexpr std::size_t kFirstSlots = 1024;
  static constexpr std::uint32_t kFree = UINT32_MAX;
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t id = kFree;
  };

  std::uint32_t id_of(std::string_view text) {
    const std::uint64_t hash = text_hash(text);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.id == kFree) {
        slot = {hash, static_cast<std::uint32_t>(texts_.size())};
        texts_.push_back(text);
        if (texts_.size() * 2 > slots_.size()) grow();
        return static_cast<std::uint32_t>(texts_.size() - 1);
      }
      if (slot.hash == hash && texts_[slot.id] == text) return slot.id;
    }
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.id == kFree) continue;
      std::size_t i = slot.hash & mask;
      while (slots_[i].id != kFree) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<std::uint32_t> ids_;
  std::vector<Slot> slots_;
  std::vector<std::string_view> texts_;
};

}  // namespace text_rank_detail

// The place in sorted order of each row, by its text in byte order (which is code point
// order for UTF-8), ascending or descending; equal texts keep their row order, nulls go first
// or last.
template <TextCells Cells>
RowPositions text_places(const Cells& cells, bool descending, bool nulls_last) {
  const text_rank_detail::DistinctTexts distinct(cells);
  const std::vector<std::string_view>& texts = distinct.texts();
  std::vector<std::uint32_t> by_text(texts.size());
  std::iota(by_text.begin(), by_text.end(), std::uint32_t{0});
  std::ranges::sort(by_text,
                    [&texts](std::uint32_t a, std::uint32_t b) { return texts[a] < texts[b]; });
  std::vector<std::uint32_t> rank(texts.size());
  for (std::size_t r = 0; r < by_text.size(); ++r) {
    rank[by_text[r]] = static_cast<std::uint32_t>(descending ? by_text.size() - 1 - r : r);
  }
  return counting_places(
      cells.size(), [&cells](std::size_t row) { return cells.is_null(row); }, texts.size(),
      [&](std::size_t row) { return rank[distinct.id(row)]; }, nulls_last);
}

}  // namespace pelto
