// parse_dates, its result class, and format_temporal.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "clean/date_parsing.h"
#include "clean/temporal_text.h"
#include "pelto_native/conversion_results.h"
#include "pelto_native/registration.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

DatesResult parse_dates_unlocked(const Frame& frame, const std::vector<std::string>& columns,
                                 const std::optional<std::vector<std::string>>& formats,
                                 bool errors_null,
                                 std::optional<std::int64_t> assume_offset_minutes) {
  DateConversion done = unlocked_on(frame, [&](const Frame& snapshot) {
    return parse_dates(snapshot, columns, formats, errors_null, assume_offset_minutes);
  });
  KindsDict kinds;
  for (const auto& [name, kind] : done.kinds)
    kinds[name_to_python(name)] = temporal_kind_name(kind);
  return DatesResult{std::move(done.converted.frame), counts_dict(done.converted.failures),
                     std::move(kinds)};
}

}  // namespace

void register_dates(py::module_& module) {
  py::class_<DatesResult>(module, "DatesResult",
                          "The parsed frame, per parsed column the cells that became nulls, "
                          "and each column's kind: 'date', 'timestamp' or 'timestamp[UTC]'.")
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
      [](const Frame& frame, const TextDict& kinds) {
        const KindMapping mapping = text_mapping(kinds, "the kinds");
        return unlocked_on(
            frame, [&](const Frame& snapshot) { return format_temporal(snapshot, mapping); });
      },
      py::arg("frame"), py::arg("kinds"),
      "The named int64 columns of the given kinds as ISO 8601 text columns.");
}

}  // namespace pelto::native
