// Counts for the report of `pelto clean`: what one step did to a column's cells, and the nulls
// a written file reads back. Typed loops over the storage; over frames quick enough to keep
// the lock, so no other thread can change a column while it is counted. A TableData never
// changes, so its counts run without the lock.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/bit_words.h"
#include "core/column.h"
#include "core/double_identity.h"
#include "core/frame.h"
#include "pelto_native/kernel_support.h"
#include "pelto_native/registration.h"
#include "table/table_columns.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

struct CellChanges {
  std::uint64_t changed = 0;  // a value rewritten, or a null given a value
  std::uint64_t nulled = 0;   // a value that became a null
};

template <class Value>
bool same_value(const Value& a, const Value& b) {
  if constexpr (std::is_same_v<Value, double>) {
    return same_written_double(a, b);
  } else {
    return a == b;
  }
}

// Values of both columns are compared only where both are non-null; `differ(i)` says whether
// row i's values differ.
template <class Differ>
CellChanges count_rows(const BitReader& before_nulls, const BitReader& after_nulls,
                       std::uint64_t rows, Differ differ) {
  CellChanges counts;
  for (std::uint64_t i = 0; i < rows; ++i) {
    const bool was_null = before_nulls.bit(i);
    const bool is_null = after_nulls.bit(i);
    if (was_null != is_null) {
      ++(is_null ? counts.nulled : counts.changed);
    } else if (!is_null && differ(i)) {
      ++counts.changed;
    }
  }
  return counts;
}

CellChanges column_changes(const Column& before, const Column& after) {
  // Columns of one frame may differ in length (appends through a column object).
  if (before.size() != after.size()) {
    throw std::invalid_argument("Columns to compare differ in length");
  }
  // A step that leaves a column alone shares its storage: nothing to compare.
  if (&before.data() == &after.data() && &before.null_mask() == &after.null_mask()) return {};
  const BitReader before_nulls(before.null_mask());
  const BitReader after_nulls(after.null_mask());
  const std::uint64_t rows = before.size();
  if (before.dtype() != after.dtype()) {
    return count_rows(before_nulls, after_nulls, rows, [](std::uint64_t) { return true; });
  }
  return std::visit(
      [&](const auto& values) {
        using Storage = std::decay_t<decltype(values)>;
        if constexpr (std::is_same_v<Storage, NoValue>) {
          return CellChanges{};
        } else {
          const auto& others = std::get<Storage>(after.data());
          return count_rows(before_nulls, after_nulls, rows, [&](std::uint64_t i) {
            return !same_value<typename Storage::value_type>(values[i], others[i]);
          });
        }
      },
      before.data());
}

// Text compares through its views, byte for byte.
CellChanges column_changes(const TableColumn& before, const TableColumn& after) {
  if (before.size() != after.size()) {
    throw std::invalid_argument("Columns to compare differ in length");
  }
  const auto* before_text = std::get_if<TextColumn>(&before.storage);
  const auto* after_text = std::get_if<TextColumn>(&after.storage);
  if (before_text == nullptr && after_text == nullptr) {
    return column_changes(std::get<Column>(before.storage), std::get<Column>(after.storage));
  }
  if (before_text != nullptr && after_text != nullptr &&
      before_text->shared_views() == after_text->shared_views() &&
      before_text->validity() == after_text->validity()) {
    return {};
  }
  const auto nulls_of = [](const TableColumn& column, const TextColumn* text) {
    return text ? null_mask_of(*text) : std::get<Column>(column.storage).null_mask();
  };
  const NullMask before_nulls = nulls_of(before, before_text);
  const NullMask after_nulls = nulls_of(after, after_text);
  if (before_text == nullptr || after_text == nullptr) {
    return count_rows(BitReader(before_nulls), BitReader(after_nulls), before.size(),
                      [](std::uint64_t) { return true; });
  }
  return count_rows(BitReader(before_nulls), BitReader(after_nulls), before.size(),
                    [&](std::uint64_t i) { return before_text->text(i) != after_text->text(i); });
}

// Two Frames or two TableData, column by column.
template <class Table>
CellChanges cell_changes(const Table& before, const Table& after) {
  if (before.num_rows() != after.num_rows() || before.num_cols() != after.num_cols()) {
    throw std::invalid_argument("Frames to compare differ in shape");
  }
  CellChanges total;
  for (std::uint64_t i = 0; i < before.num_cols(); ++i) {
    const CellChanges counts = column_changes(before.column(i), after.column(i));
    total.changed += counts.changed;
    total.nulled += counts.nulled;
  }
  return total;
}

std::uint64_t written_nulls(const Column& column, bool empty_text_is_null) {
  const BitReader nulls(column.null_mask());
  std::uint64_t count = 0;
  for (std::size_t w = 0; w < word_count(nulls.size()); ++w) count += std::popcount(nulls.word(w));
  if (empty_text_is_null && column.dtype() == DType::STRING) {
    const auto& texts = std::get<StringVector>(column.data());
    for (std::uint64_t i = 0; i < texts.size(); ++i) count += texts[i].empty() && !nulls.bit(i);
  }
  return count;
}

std::uint64_t written_nulls(const TextColumn& text, bool empty_text_is_null) {
  std::uint64_t count = text.null_count();
  if (!empty_text_is_null) return count;
  const auto views = text.views();
  for (std::uint64_t i = 0; i < views.size(); ++i)
    count += views[i].length == 0 && !text.is_null(i);
  return count;
}

std::uint64_t written_nulls(const TableColumn& column, bool empty_text_is_null) {
  return std::visit([&](const auto& cells) { return written_nulls(cells, empty_text_is_null); },
                    column.storage);
}

// A Frame or a TableData, column by column.
template <class Table>
std::vector<std::uint64_t> written_null_counts(const Table& table, bool empty_text_is_null) {
  std::vector<std::uint64_t> counts;
  counts.reserve(table.num_cols());
  for (const auto& column : table.columns()) {
    counts.push_back(written_nulls(column, empty_text_is_null));
  }
  return counts;
}

}  // namespace

void register_cell_counts(py::module_& module) {
  module.def(
      "cell_changes",
      [](const Frame& before, const Frame& after) {
        const CellChanges counts = cell_changes(before, after);
        return std::make_tuple(counts.changed, counts.nulled);
      },
      py::arg("before"), py::arg("after"),
      "Cells of `after` that differ from `before`, column by column and row by row: (values "
      "changed or filled, values made null). The frames must have one shape.");
  module.def(
      "cell_changes",
      [](const TableData& before, const TableData& after) {
        const CellChanges counts = unlocked_on(before, [&] { return cell_changes(before, after); });
        return std::make_tuple(counts.changed, counts.nulled);
      },
      py::arg("before"), py::arg("after"), "The same for two TableData of one shape.");
  module.def("written_null_counts", &written_null_counts<Frame>, py::arg("frame"),
             py::arg("empty_text_is_null"),
             "Nulls per column as the written file reads back: with `empty_text_is_null` (CSV), an "
             "empty text counts as a null.");
  module.def(
      "written_null_counts",
      [](const TableData& table, bool empty_text_is_null) {
        return unlocked_on(table, [&] { return written_null_counts(table, empty_text_is_null); });
      },
      py::arg("table"), py::arg("empty_text_is_null"), "The same for a TableData.");
}

}  // namespace pelto::native
