// profile_columns and the ColumnProfile class.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include "bindings/value_conversion.h"
#include "clean/column_profile.h"
#include "pelto_native/kernel_support.h"
#include "pelto_native/registration.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

// A profile is looked at, never written back: text that is not UTF-8 shows as escapes
// rather than make the profile fail.
py::object shown(const CellValue& value) {
  return bindings::cell_to_python(value, bindings::Utf8Errors::ESCAPE);
}

// The Python form of a ColumnProfile. It holds Python references, so it must be made, copied and
// destroyed with the interpreter lock held.
struct PyColumnProfile {
  py::str name;
  std::string type;
  std::uint64_t nulls;
  std::uint64_t distinct;
  py::object min;
  py::object max;
  py::object top;
  std::uint64_t top_count;
  // These four are set only when the profile has a text part. An empty optional reaches Python as
  // None, which keeps a column that is not text apart from a text column with a count of 0.
  std::optional<std::uint64_t> numbers;
  std::optional<std::uint64_t> dates;
  std::optional<std::uint64_t> casts;
  std::optional<CountsDict> markers;
};

PyColumnProfile to_python(const ColumnProfile& profile) {
  // Filled by position, so the values must follow the order of the struct's fields. The last four
  // start empty and are set below for text columns.
  PyColumnProfile result{name_to_python(profile.name),
                         dtype_name(profile.type),
                         profile.nulls,
                         profile.distinct,
                         shown(profile.min),
                         shown(profile.max),
                         shown(profile.top),
                         profile.top_count,
                         {},
                         {},
                         {},
                         {}};
  if (profile.text) {
    result.numbers = profile.text->numbers;
    result.dates = profile.text->dates;
    result.casts = profile.text->casts;
    CountsDict markers;
    // Each marker goes through shown, as min and max do, so bytes that are not UTF-8 appear as
    // escapes here too. A marker with count 3 becomes one entry with the value 3.
    for (const auto& [text, count] : profile.text->markers) markers[shown(text)] = count;
    result.markers = std::move(markers);
  }
  return result;
}

// Converts one profile per column and keeps their order. It needs the interpreter lock, so it
// belongs after the computing.
std::vector<PyColumnProfile> profiles_to_python(const std::vector<ColumnProfile>& profiles) {
  std::vector<PyColumnProfile> result;
  result.reserve(profiles.size());
  for (const auto& profile : profiles) result.push_back(to_python(profile));
  return result;
}

}  // namespace

void register_profile(py::module_& module) {
  py::class_<PyColumnProfile>(module, "ColumnProfile",
                              "One column's summary; numbers, dates, casts and markers are None "
                              "for columns that are not text.")
      .def_readonly("name", &PyColumnProfile::name)
      .def_readonly("type", &PyColumnProfile::type)
      .def_readonly("nulls", &PyColumnProfile::nulls)
      .def_readonly("distinct", &PyColumnProfile::distinct)
      .def_readonly("min", &PyColumnProfile::min)
      .def_readonly("max", &PyColumnProfile::max)
      .def_readonly("top", &PyColumnProfile::top)
      .def_readonly("top_count", &PyColumnProfile::top_count)
      .def_readonly("numbers", &PyColumnProfile::numbers)
      .def_readonly("dates", &PyColumnProfile::dates)
      .def_readonly("casts", &PyColumnProfile::casts)
      .def_readonly("markers", &PyColumnProfile::markers);
  module.def(
      "profile_columns",
      [](const Frame& frame) {
        // The inner lambda must use the snapshot it is given, not frame, and touch no Python
        // objects; the conversion to Python stays outside it.
        return profiles_to_python(
            unlocked_on(frame, [](const Frame& snapshot) { return profile_columns(snapshot); }));
      },
      py::arg("frame"),
      "Per column: type, nulls, distinct values, min, max, the most frequent value and its "
      "count; for text columns also how many cells parse_numbers, ISO parse_dates and "
      "cast_strict would accept, and the texts that look like null markers.");
  module.def(
      "profile_columns",
      [](const TableData& table) {
        // Under the shared name pybind11 picks the overload by argument type. This lambda takes no
        // snapshot: it reads the caller's table by reference, which the running call keeps alive.
        return profiles_to_python(unlocked_on(table, [&table] { return profile_columns(table); }));
      },
      py::arg("table"),
      "The same for a TableData; a date or timestamp column is profiled as its int64 "
      "storage.");
}

}  // namespace pelto::native
