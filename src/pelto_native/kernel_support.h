// What the bindings of the package's column operations share: running a core operation on a
// frame without the interpreter lock, reading Python mappings in their order, and the
// KeyError that names an unknown column.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/frame.h"
#include "core/temporal_kind.h"
#include "interop/temporal_arrow.h"
#include "pelto_native/interruptible.h"
#include "table/table_data.h"

namespace pelto::native {

// Frames up to this many rows take less time than a thread to watch for Ctrl-C costs.
inline constexpr std::uint64_t kRowsWorthWatching = std::uint64_t{1} << 16;

// Runs work() with the lock released; Ctrl-C stops it (run_interruptible) when it goes over
// more rows than that, or a number not known beforehand.
template <class Work>
auto unlocked_for(std::optional<std::uint64_t> rows, const Work& work) {
  if (!rows || *rows > kRowsWorthWatching) return run_interruptible(work);
  const pybind11::gil_scoped_release unlocked;
  return work();
}

// Runs work(frame) with the lock released, on a copy taken under the lock that shares the
// frame's storage: appends from other threads then give the frame new storage and never
// reach the storage being read. On a large frame Ctrl-C stops it.
template <class Work>
auto unlocked_on(const Frame& frame, const Work& work) {
  const Frame snapshot = frame;
  return unlocked_for(snapshot.num_rows(), [&] { return work(snapshot); });
}

// Runs work() with the lock released on a table, which never changes; on a large table Ctrl-C
// stops it.
template <class Work>
auto unlocked_on(const TableData& table, const Work& work) {
  return unlocked_for(table.num_rows(), work);
}

// The rows an Arrow producer says it holds (its len()), if it says.
std::optional<std::uint64_t> rows_told(const pybind11::handle& producer);

// The items of a dict of str to str, in the dict's order.
std::vector<std::pair<std::string, std::string>> text_mapping(const pybind11::dict& mapping,
                                                              const char* what);

// A column name as Python text; bytes that are not UTF-8 become surrogate escapes (names
// read from a file need not be UTF-8, and a name must never make a result fail).
pybind11::str name_to_python(const std::string& name);

using CountsDict = pybind11::typing::Dict<pybind11::str, pybind11::int_>;
using TextDict = pybind11::typing::Dict<pybind11::str, pybind11::str>;

// A kind name ("date", "timestamp", "timestamp[UTC]") or None for each column position; an
// empty list gives no column a kind. Positions, not names: repeated names keep their own kinds.
using KindList = std::vector<std::optional<std::string>>;

// The kinds of a KindList: the logical argument of the Arrow exports, format_temporal and
// TableData. ValueError for a list of another length or an unknown kind name.
ColumnKinds column_kinds(const Frame& frame, const KindList& logical);
ColumnKinds column_kinds(const TableData& table, const KindList& logical);

// The KindList of column kinds, as Python sees them.
KindList kind_list(const ColumnKinds& kinds);

// A dict of str to int from pairs, in their order.
CountsDict counts_dict(const std::vector<std::pair<std::string, std::uint64_t>>& counts);

// UnknownColumn raises KeyError(name).
void register_unknown_column_error();

}  // namespace pelto::native
