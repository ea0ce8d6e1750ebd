// parse_dates, its result class, and format_temporal.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "clean/date_parsing.h"
#include "clean/named_columns.h"
#include "clean/temporal_text.h"
#include "pelto_native/conversion_results.h"
#include "pelto_native/registration.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

// Parses without the interpreter lock, then, with the lock held again, turns the kinds from pairs
// of name and kind into one entry per column and the failure counts into a Python dict.
DatesResult parse_dates_unlocked(const Frame& frame, const std::vector<std::string>& columns,
                                 const std::optional<std::vector<std::string>>& formats,
                                 bool errors_null,
                                 std::optional<std::int64_t> assume_offset_minutes) {
  DateConversion done = unlocked_on(frame, [&](const Frame& snapshot) {
    return parse_dates(snapshot, columns, formats, errors_null, assume_offset_minutes);
  });
  // By position, as a Table keeps kinds; the parsed names resolve as the parsing resolved them.
  std::vector<std::string> names;
  for (const auto& entry : done.kinds) names.push_back(entry.first);
  // positions[i] belongs to done.kinds[i], because `names` was filled in the order of done.kinds;
  // the loop below relies on that pairing.
  const auto positions = named_column_positions(done.converted.frame, names);
  // One slot for each column of the frame, so columns that were not parsed keep an empty slot and
  // reach Python as None. With columns a, b, c and only c parsed as dates, the list is None, None,
  // 'date'.
  ColumnKinds by_position(done.converted.frame.num_cols());
  for (std::size_t i = 0; i < positions.size(); ++i)
    by_position[positions[i]] = done.kinds[i].second;
  KindList kinds = kind_list(by_position);
  // The frame is moved out only here, after its columns have been counted and looked up by name.
  return DatesResult{std::move(done.converted.frame), counts_dict(done.converted.failures),
                     std::move(kinds)};
}

}  // namespace

// Both functions exchange kinds with Python as a list by position, so the `kinds` of a DatesResult
// can be handed to format_temporal together with its frame.
void register_dates(py::module_& module) {
  py::class_<DatesResult>(
      module, "DatesResult",
      "The parsed frame, per parsed column the cells that became nulls, "
      "and each column's kind by position: 'date', 'timestamp', 'timestamp[UTC]', or None "
      "for a column not parsed.")
      .def_readonly("frame", &DatesResult::frame)
      .def_readonly("failures", &DatesResult::failures)
      .def_readonly("kinds", &DatesResult::kinds);
  module.def(
      "parse_dates", &parse_dates_unlocked, py::arg("frame"), py::arg("columns"),
      py::arg("formats"), py::arg("errors_null"), py::arg("assume_offset_minutes") = py::none(),
      "Text columns of dates and times as int64 days ('date') or microseconds "
      "('timestamp', 'timestamp[UTC]' where offsets were given), read with the strftime "
      "formats tried in order, or as ISO 8601 when formats is None. A cell that does not "
      "read raises ValueError, or with errors_null becomes a null, counted in failures. "
      "Blank text becomes a null. A column mixing cells with and without a UTC offset raises "
      "ValueError unless assume_offset_minutes gives the offset of those without one.");
  module.def(
      "format_temporal",
      [](const Frame& frame, const KindList& kinds) {
        // Checked before the lock is released: a list of the wrong length or an unknown kind
        // raises ValueError before any text is made. An empty list is accepted and gives an empty
        // ColumnKinds, not one slot per column.
        const ColumnKinds by_position = column_kinds(frame, kinds);
        return unlocked_on(
            frame, [&](const Frame& snapshot) { return format_temporal(snapshot, by_position); });
      },
      py::arg("frame"), py::arg("kinds"),
      "The int64 columns whose position has a kind in kinds (one entry per column, None for "
      "none) as ISO 8601 text columns.");
}

}  // namespace pelto::native
